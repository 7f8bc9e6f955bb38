#pragma once

#include "execution/TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

/// A data file: one record per non-empty line. The file's bytes are held once, as read, so that a
/// rewrite gives back every remaining record byte for byte (encoding, byte-order mark and line ends
/// of whoever wrote it); a record is decoded only when it is used.
class DataFile
{
public:
    DataFile() = default;

    /// Reads the file at `path`; a file that cannot be read gives the records of what was read.
    static DataFile read(const QString& path);
    /// The file at `path` as it was when it held `bytes`.
    static DataFile fromBytes(const QString& path, QByteArray bytes);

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
    qsizetype lineNumber(qsizetype index) const;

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
    TextFile::LineEnd m_lineEnd = TextFile::LineEnd::Lf;
    std::vector<Span> m_records; ///< non-empty lines, positions in m_bytes
};
