/*
 * Reads a data file into one byte buffer, notes its non-empty lines as positions in it, and writes
 * the file back without the records before a given one. read() fills the buffer, the positions and
 * the file's style; recordBytes() cuts a record out and record() decodes it. rewriteFrom() first
 * asks appendedBytes() what now follows the bytes read, then sends kept and added records through
 * ChunkWriter into a QSaveFile, which replaces the old file only on commit.
 */
#include "execution/DataFile.h"

#include "execution/TextCodec.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

constexpr qsizetype kChunkSize = 1 << 20;

// Collects output into large pieces: a data file has up to millions of short records.
class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice& device) : m_device(device) { m_buffer.reserve(kChunkSize + 4096); }

    void write(QByteArrayView bytes)
    {
        // Flushing first keeps the order: a piece too large for the buffer goes straight out,
        // after all that was collected before it.
        if (m_buffer.size() + bytes.size() > kChunkSize)
            flush();
        if (bytes.size() > kChunkSize)
            writeThrough(bytes);
        else
            m_buffer.append(bytes);
    }

    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    void flush()
    {
        writeThrough(m_buffer);
        m_buffer.resize(0); // keeps the capacity
    }

    void writeThrough(QByteArrayView bytes)
    {
        // After the first failed or short write nothing more goes out, and finish() reports the
        // failure.
        if (m_ok && !bytes.isEmpty())
            m_ok = m_device.write(bytes.data(), bytes.size()) == bytes.size();
    }

    QIODevice& m_device;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace

DataFile DataFile::read(const QString& path)
{
    DataFile file;
    file.m_path = path;
    file.m_bytes = TextFile::readBytes(path, &file.m_readComplete);

    QByteArrayView content(file.m_bytes);
    file.m_hasBom = TextFile::startsWithBom(content);
    const qsizetype offset = file.m_hasBom ? TextFile::kUtf8Bom.size() : 0;
    content = content.sliced(offset);
    file.m_lineEnd = TextFile::lineEndOf(content);

    std::vector<Span>& records = file.m_records;
    TextFile::forEachLine(content, [&](qsizetype start, qsizetype length) {
        // Positions count from the start of m_bytes, byte-order mark included: with a mark,
        // "A\n\nB" gives {3, 1} and {6, 1}.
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
    // The view points into m_bytes, so it must not outlive this object's hold on them.
    return QByteArrayView(m_bytes).sliced(span.start, span.length);
}

QString DataFile::record(qsizetype index) const
{
    return TextCodec::decode(recordBytes(index));
}

QByteArray DataFile::appendedBytes() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Compared piece by piece, so that a large file is not held twice.
    QByteArray piece(qMin(kChunkSize, m_bytes.size()), Qt::Uninitialized);
    qsizetype compared = 0;
    while (compared < m_bytes.size()) {
        const qsizetype wanted = qMin(piece.size(), m_bytes.size() - compared);
        const qint64 got = file.read(piece.data(), wanted);
        // A file that is now shorter or differs in a byte yields nothing, the same answer as for
        // no additions.
        if (got <= 0 || std::memcmp(piece.constData(), m_bytes.constData() + compared, size_t(got)) != 0)
            return {};
        compared += got;
    }
    return file.readAll();
}

bool DataFile::rewriteFrom(qsizetype firstKept) const
{
    // After a partial read the rest of the file is unknown, and a rewrite would drop it.
    if (!m_readComplete)
        return false;
    // Records another program appended while the run was going were never used; the rewrite must not
    // wipe them. When the file changed in any other way it is rewritten from what was read.
    const QByteArray appendedBytes = this->appendedBytes();
    QByteArrayView appended(appendedBytes);
    bool hasBom = m_hasBom;
    TextFile::LineEnd lineEnd = m_lineEnd;
    if (m_bytes.isEmpty() && !appended.isEmpty()) {
        // The file was empty when read: what was added since sets its style.
        hasBom = TextFile::startsWithBom(appended);
        if (hasBom)
            appended = appended.sliced(TextFile::kUtf8Bom.size());
        lineEnd = TextFile::lineEndOf(appended);
    }
    const QByteArrayView lineEndBytes = TextFile::lineEndBytes(lineEnd);

    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    ChunkWriter writer(out);
    if (hasBom)
        writer.write(TextFile::kUtf8Bom);
    for (qsizetype index = qMax<qsizetype>(firstKept, 0); index < recordCount(); ++index) {
        writer.write(recordBytes(index));
        writer.write(lineEndBytes);
    }
    bool keptAppended = false;
    TextFile::forEachLine(appended, [&](qsizetype start, qsizetype length) {
        if (length == 0)
            return;
        writer.write(appended.sliced(start, length));
        writer.write(lineEndBytes);
        keptAppended = true;
    });
    // One more line end leaves an empty line, which read() skips: with records A and B, LF, no
    // byte-order mark and nothing appended, firstKept 1 gives "B\n\n", 2 gives "\n" and 3 an empty
    // file.
    if (firstKept <= recordCount() || keptAppended)
        writer.write(lineEndBytes);
    if (!writer.finish()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
