/*
 * Reads files as bytes and cuts bytes into lines, as decoded text or as views. readLines() chains
 * readBytes() and decodeLines().
 */
#include "execution/TextFile.h"

#include "execution/TextCodec.h"

#include <QFile>
#include <QFileInfo>

bool TextFile::fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Hidden files count as missing, as the classic tools' existence test had it; a folder is no file.
    return info.isFile() && !info.isHidden();
}

QByteArray TextFile::readBytes(const QString& path, bool* complete)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Tells a file that could not be opened from an empty one; both return no bytes.
        if (complete)
            *complete = false;
        return {};
    }
    QByteArray bytes = file.readAll();
    // A read that fails midway still returns what it got.
    if (complete)
        *complete = file.error() == QFileDevice::NoError;
    return bytes;
}

QStringList TextFile::readLines(const QString& path)
{
    return decodeLines(readBytes(path));
}

QStringList TextFile::decodeLines(QByteArrayView bytes)
{
    // Left in, the mark would become part of the first line.
    if (startsWithBom(bytes))
        bytes = bytes.sliced(kUtf8Bom.size());
    QStringList lines;
    forEachLine(bytes, [&](qsizetype start, qsizetype length) {
        lines.append(TextCodec::decode(bytes.sliced(start, length)));
    });
    return lines;
}

TextFile::LineEnd TextFile::lineEndOf(QByteArrayView content)
{
    // One '\r' anywhere decides: "a\r\nb\n" counts as CrLf.
    return content.contains('\r') ? LineEnd::CrLf : LineEnd::Lf;
}

QList<QByteArrayView> TextFile::splitLines(QByteArrayView content)
{
    // The views point into content, which must outlive them.
    QList<QByteArrayView> lines;
    forEachLine(content,
                [&](qsizetype start, qsizetype length) { lines.append(content.sliced(start, length)); });
    return lines;
}
