#include "core/TextFile.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool TextFile::fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A hidden file counts as missing to every reader of scripts and data files; a folder is no file.
    return info.isFile() && !info.isHidden();
}

namespace {

using Status = TextFile::Contents::Status;

TextFile::Contents failed(Status status, const QString& error)
{
    TextFile::Contents contents;
    contents.status = status;
    contents.error = error;
    return contents;
}

TextFile::Contents tooLarge(qint64 limit)
{
    return failed(Status::TooLarge, QStringLiteral("it is larger than %1 MB").arg(limit >> 20));
}

TextFile::Contents notRegular()
{
    return failed(Status::NotRegular, QStringLiteral("it is not a regular file"));
}

// Reads to the end, piece by piece, so that a file that grows while it is read stops at the bound.
TextFile::Contents readOpen(QFile& file, qint64 size, qint64 limit)
{
    constexpr qint64 kPiece = 1 << 20;
    TextFile::Contents contents;
    contents.bytes.reserve(qsizetype(size));
    while (true) {
        const qint64 had = contents.bytes.size();
        if (had > limit)
            return tooLarge(limit);
        contents.bytes.resize(qsizetype(had + kPiece));
        const qint64 got = file.read(contents.bytes.data() + had, kPiece);
        if (got < 0)
            return failed(Status::Unreadable, file.errorString());
        contents.bytes.resize(qsizetype(had + got));
        if (got == 0)
            break;
    }
    if (contents.bytes.size() > limit)
        return tooLarge(limit);
    contents.status = Status::Read;
    return contents;
}

} // namespace

TextFile::Contents TextFile::readRegular(const QString& path, qint64 limit)
{
    if (path.isEmpty())
        return failed(Status::Missing, QStringLiteral("no path"));
#if defined(Q_OS_UNIX)
    // Opened without blocking and looked at through the open handle, so that a pipe put in its place
    // meanwhile can neither hold the run up nor be taken for a file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        return failed(why == ENOENT ? Status::Missing : Status::Unreadable,
                      QString::fromLocal8Bit(std::strerror(why)));
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    if (status.st_size > limit) {
        ::close(fd);
        return tooLarge(limit);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(Status::Unreadable, file.errorString());
    }
    return readOpen(file, status.st_size, limit);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return failed(Status::Missing, QStringLiteral("it does not exist"));
    if (!info.isFile())
        return notRegular();
    if (info.size() > limit)
        return tooLarge(limit);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(Status::Unreadable, file.errorString());
    return readOpen(file, info.size(), limit);
#endif
}

bool TextFile::isSpecialFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir() && !info.isHidden();
}

qsizetype TextFile::wholeLinesLength(QByteArrayView content)
{
    // The same line ends as forEachLine: CR (with an LF after it) in a file that holds a CR, else LF.
    const qsizetype lastCr = content.lastIndexOf('\r');
    if (lastCr >= 0)
        return lastCr + 1 < content.size() && content.at(lastCr + 1) == '\n' ? lastCr + 2 : lastCr + 1;
    return content.lastIndexOf('\n') + 1;
}

QStringList TextFile::readLines(const QString& path)
{
    return decodeLines(readRegular(path, kScriptLimit).bytes);
}

QStringList TextFile::decodeLines(QByteArrayView bytes)
{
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
    return content.contains('\r') ? LineEnd::CrLf : LineEnd::Lf;
}

QList<QByteArrayView> TextFile::splitLines(QByteArrayView content)
{
    QList<QByteArrayView> lines;
    forEachLine(content,
                [&](qsizetype start, qsizetype length) { lines.append(content.sliced(start, length)); });
    return lines;
}
