/*
 * Holds a file's bytes once and indexes its non-empty lines as positions into them. Reading from
 * disk and taking given bytes both end in fromBytes, which sets the byte-order mark, line-end
 * style, tail and record positions that the other methods rely on. A later call to now() reads the
 * file again to compare it with the held bytes.
 */
#include "execution/records/DataFile.h"

#include "core/TextCodec.h"

#include <QFile>

#include <cstring>

namespace {

constexpr qsizetype kPieceSize = 1 << 20;

} // namespace

DataFile DataFile::read(const QString& path, bool wholeLinesOnly)
{
    TextFile::Contents contents = TextFile::readRegular(path, TextFile::kDataFileLimit);
    if (!contents.ok()) {
        // Built from no bytes so that the path is still set; the flag is cleared afterwards
        // because fromBytes sets it to true.
        DataFile file = fromBytes(path, {}, wholeLinesOnly);
        file.m_readComplete = false;
        file.m_readError = contents.error;
        return file;
    }
    return fromBytes(path, std::move(contents.bytes), wholeLinesOnly);
}

DataFile DataFile::fromBytes(const QString& path, QByteArray bytes, bool wholeLinesOnly)
{
    DataFile file;
    file.m_path = path;
    file.m_bytes = std::move(bytes);
    file.m_readComplete = true;

    QByteArrayView content(file.m_bytes);
    file.m_hasBom = TextFile::startsWithBom(content);
    const qsizetype offset = file.m_hasBom ? TextFile::kUtf8Bom.size() : 0;
    content = content.sliced(offset);
    file.m_lineEnd = TextFile::lineEndOf(content);
    const qsizetype whole = TextFile::wholeLinesLength(content);
    file.m_hasLineEnd = whole > 0;
    if (wholeLinesOnly)
        content = content.first(whole);
    // Without wholeLinesOnly this is the end of the bytes, so the tail is empty. With it, "a\nb"
    // has a whole length of 2: "a" is the one record, and the tail starts at 2 and holds "b".
    file.m_tailStart = offset + content.size();

    std::vector<Span>& records = file.m_records;
    TextFile::forEachLine(content, [&](qsizetype start, qsizetype length) {
        if (length > 0)
            records.push_back(Span{offset + start, length});
    });
    records.shrink_to_fit();
    return file;
}

QByteArrayView DataFile::recordBytes(qsizetype index) const
{
    if (index < 0 || index >= recordCount())
        return {};
    const Span& span = m_records[size_t(index)];
    return QByteArrayView(m_bytes).sliced(span.start, span.length);
}

QString DataFile::record(qsizetype index) const
{
    return TextCodec::decode(recordBytes(index));
}

qsizetype DataFile::lineNumber(qsizetype index) const
{
    if (index < 0 || index >= recordCount())
        return 0;
    // Counted when asked, for a message: kept for every record it would cost a large file dearly. A
    // file with a CR anywhere ends its lines at CR (with or without LF), any other at LF.
    const char lineEnd = m_lineEnd == TextFile::LineEnd::CrLf ? '\r' : '\n';
    if (m_counted.start < 0)
        m_counted = {m_hasBom ? TextFile::kUtf8Bom.size() : 0, 1};
    const qsizetype start = m_records[size_t(index)].start;
    const QByteArrayView bytes(m_bytes);
    if (start >= m_counted.start)
        m_counted.line += bytes.sliced(m_counted.start, start - m_counted.start).count(lineEnd);
    else
        m_counted.line -= bytes.sliced(start, m_counted.start - start).count(lineEnd);
    m_counted.start = start;
    return m_counted.line;
}

DataFile::Now DataFile::now() const
{
    Now now;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        now.state = Now::State::Unreadable;
        now.error = file.errorString();
        return now;
    }
    // Compared piece by piece, so that a large file is not held twice.
    QByteArray piece(qMin(kPieceSize, m_bytes.size()), Qt::Uninitialized);
    qsizetype compared = 0;
    while (compared < m_bytes.size()) {
        const qsizetype wanted = qMin(piece.size(), m_bytes.size() - compared);
        const qint64 got = file.read(piece.data(), wanted);
        if (got < 0) {
            now.state = Now::State::Unreadable;
            now.error = file.errorString();
            return now;
        }
        // Reading nothing here means the file is now shorter than the held bytes. A short read is
        // no change: the bytes obtained are compared, and the loop asks for the rest.
        if (got == 0 || std::memcmp(piece.constData(), m_bytes.constData() + compared, size_t(got)) != 0) {
            now.state = Now::State::Changed;
            return now;
        }
        compared += got;
    }
    now.appended = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        now.state = Now::State::Unreadable;
        now.error = file.errorString();
    }
    return now;
}
