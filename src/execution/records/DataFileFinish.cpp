#include "execution/records/DataFileFinish.h"

#include "core/DurableFile.h"
#include "core/TextFile.h"
#include "execution/records/DataFile.h"
#include "execution/records/ProgressRecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>

#include <optional>

namespace {

constexpr qsizetype kChunkSize = 1 << 20;

// Collects output into large pieces (a data file has up to millions of short records) and hashes
// what it writes, for the progress record.
class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice& device) : m_device(device), m_hash(ProgressRecord::HashAlgorithm)
    {
        m_buffer.reserve(kChunkSize + 4096);
    }

    void write(QByteArrayView bytes)
    {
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
    qint64 length() const { return m_length; }
    QByteArray hash() const { return m_hash.result().toHex(); }

private:
    void flush()
    {
        writeThrough(m_buffer);
        m_buffer.resize(0); // keeps the capacity
    }

    void writeThrough(QByteArrayView bytes)
    {
        if (!m_ok || bytes.isEmpty())
            return;
        m_ok = m_device.write(bytes.data(), bytes.size()) == bytes.size();
        m_hash.addData(bytes);
        m_length += bytes.size();
    }

    QIODevice& m_device;
    QCryptographicHash m_hash;
    QByteArray m_buffer;
    qint64 m_length = 0;
    bool m_ok = true;
};

} // namespace

DataFileFinish::Result DataFileFinish::finish(const DataFile& read, const std::vector<bool>& settled,
                                              qint32 datasets, bool deleteWhenDone, ProgressRecord& journal,
                                              const QString& link)
{
    const QString& path = read.path();
    const DataFile::Now now = read.now();
    if (now.state == DataFile::Now::State::Unreadable)
        return {
            End::Failed,
            QStringLiteral("The data file cannot be read again to finish it: %1: %2").arg(path, now.error)};
    if (now.state == DataFile::Now::State::Changed)
        return {
            End::Untouched,
            QStringLiteral("The data file was replaced or rewritten by another program during the run, so it "
                           "was not touched: %1")
                .arg(path)};

    // After the records read comes what was not yet a record then (a last line without a line end) and
    // whatever another program appended meanwhile: its whole lines were never used and stay, and so does
    // a last line still being written, as it is.
    QByteArray after = read.tail().toByteArray() + now.appended;
    QByteArrayView rest(after);
    bool hasBom = read.hasBom();
    TextFile::LineEnd lineEnd = read.lineEnd();
    if (read.bytes().isEmpty() && TextFile::startsWithBom(rest)) {
        hasBom = true;
        rest = rest.sliced(TextFile::kUtf8Bom.size());
    }
    // A file read without a line end takes its style from what was added since.
    if (!read.hasLineEnd())
        lineEnd = TextFile::lineEndOf(rest);
    const qsizetype wholeLength = TextFile::wholeLinesLength(rest);
    const QByteArrayView tail = rest.sliced(wholeLength);
    QList<QByteArrayView> added = TextFile::splitLines(rest.first(wholeLength));
    added.removeIf([](QByteArrayView line) { return line.isEmpty(); });
    bool anyKept = !added.isEmpty() || !tail.isEmpty();
    for (qsizetype index = 0; index < read.recordCount() && !anyKept; ++index)
        anyKept = !settled.at(size_t(index));

    QString why;
    // A file reached through a link may belong to someone else: it is emptied, and the link goes.
    if (deleteWhenDone && !anyKept && link.isEmpty()) {
        const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
        if (!journal.noteDeleted(modified, &why) || !DurableFile::remove(path, &why))
            return {End::Failed, QStringLiteral("The data file could not be deleted: %1: %2").arg(path, why)};
        return {};
    }

    const bool emptyLine = !deleteWhenDone && (datasets < 0 || datasets <= read.recordCount() || anyKept);
    const QByteArrayView lineEndBytes = TextFile::lineEndBytes(lineEnd);
    std::optional<ChunkWriter> writer;
    const auto write = [&](QIODevice& out) {
        writer.emplace(out);
        if (hasBom)
            writer->write(TextFile::kUtf8Bom);
        for (qsizetype index = 0; index < read.recordCount(); ++index) {
            if (settled.at(size_t(index)))
                continue;
            writer->write(read.recordBytes(index));
            writer->write(lineEndBytes);
        }
        for (QByteArrayView line : added) {
            writer->write(line);
            writer->write(lineEndBytes);
        }
        if (emptyLine)
            writer->write(lineEndBytes);
        writer->write(tail);
        return writer->finish();
    };
    const auto noteRewrite = [&](QString* error) {
        return journal.noteRewritten(writer->length(), writer->hash(), error);
    };
    if (!DurableFile::replace(path, write, noteRewrite, &why))
        return {End::Failed, QStringLiteral("The data file could not be rewritten: %1: %2").arg(path, why)};
    if (deleteWhenDone && !anyKept && !link.isEmpty() && !DurableFile::remove(link, &why))
        return {
            End::Failed,
            QStringLiteral("The data file %1 was emptied, but the link to it could not be deleted: %2: %3")
                .arg(path, link, why)};
    return {};
}
