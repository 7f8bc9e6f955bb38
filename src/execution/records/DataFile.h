#pragma once

#include "core/TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

/// A data file: one record per non-empty line. The file's bytes are held once, as read, so that a
/// rewrite gives back every remaining record byte for byte (encoding, byte-order mark and line ends
/// of whoever wrote it); a record is decoded only when it is used.
///
/// Read for a run that consumes it, a last line without a line end is no record: another program may
/// be writing it still. It is the file's tail, which the run leaves in the file as it is.
class DataFile
{
public:
    DataFile() = default;

    /// Reads the file at `path`: a regular file of at most TextFile::kDataFileLimit bytes. One that
    /// cannot be read gives no records, and `readComplete()` false. `wholeLinesOnly`: a last line
    /// without a line end is the tail, not a record.
    static DataFile read(const QString& path, bool wholeLinesOnly);
    /// The file at `path` as it was when it held `bytes`.
    static DataFile fromBytes(const QString& path, QByteArray bytes, bool wholeLinesOnly);

    const QString& path() const { return m_path; }
    /// The whole file as read.
    const QByteArray& bytes() const { return m_bytes; }
    /// False when the file could not be read to its end (`readError()` says why).
    bool readComplete() const { return m_readComplete; }
    const QString& readError() const { return m_readError; }

    qsizetype recordCount() const { return qsizetype(m_records.size()); }
    /// The record's bytes as read, line end excluded; empty beyond the last record.
    QByteArrayView recordBytes(qsizetype index) const;
    /// The record decoded (UTF-8 where valid, else Windows-1252); empty beyond the last record.
    QString record(qsizetype index) const;
    /// The record's line in the file, counted from 1 with the empty lines; 0 beyond the last record.
    /// Counted from the record asked for last, so that asking for the records in turn, or nearly so (as
    /// several pages settle them), costs the file once, not once a record.
    qsizetype lineNumber(qsizetype index) const;

    /// A last line without a line end, when read for whole lines only; empty otherwise.
    QByteArrayView tail() const { return QByteArrayView(m_bytes).sliced(m_tailStart); }
    /// The file as read held a line end: its line-end style is its own.
    bool hasLineEnd() const { return m_hasLineEnd; }

    bool hasBom() const { return m_hasBom; }
    TextFile::LineEnd lineEnd() const { return m_lineEnd; }

    /// What the file holds now, compared with what was read.
    struct Now
    {
        enum class State {
            Grown,      ///< it still begins with what was read; `appended` is what came after
            Changed,    ///< another program replaced or rewrote it
            Unreadable, ///< it is gone or cannot be read (`error` says why)
        };
        State state = State::Grown;
        QByteArray appended;
        QString error;
    };
    Now now() const;

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    QString m_path;
    QByteArray m_bytes; ///< the whole file as read
    bool m_readComplete = false;
    QString m_readError;
    bool m_hasBom = false;
    bool m_hasLineEnd = false;
    qsizetype m_tailStart = 0;
    TextFile::LineEnd m_lineEnd = TextFile::LineEnd::Lf;
    std::vector<Span> m_records; ///< non-empty lines, positions in m_bytes
    /// The start of the record whose line was counted last, and that line.
    struct Counted
    {
        qsizetype start = -1; ///< none yet
        qsizetype line = 0;
    };
    mutable Counted m_counted;
};
