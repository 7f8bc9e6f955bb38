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

    const QString& path() const { return m_path; }
    qsizetype recordCount() const { return qsizetype(m_records.size()); }
    /// The record's bytes as read, line end excluded; empty beyond the last record.
    QByteArrayView recordBytes(qsizetype index) const;
    /// The record decoded (UTF-8 where valid, else Windows-1252); empty beyond the last record.
    QString record(qsizetype index) const;

    bool hasBom() const { return m_hasBom; }
    TextFile::LineEnd lineEnd() const { return m_lineEnd; }

    /// Replaces the file by the records from position `firstKept` on, each followed by the file's own
    /// line end, then one more line end (an empty line); when `firstKept` lies beyond the last record,
    /// nothing is written. A byte-order mark the file began with stays.
    ///
    /// Records that another program appended to the file since it was read are kept after them: they
    /// were never used. The new file is written beside the old one and renamed over it, so a failure
    /// at any point leaves the old file whole. A file that could not be read completely is left alone:
    /// it may hold records that were never seen. Returns false when the file was not rewritten.
    bool rewriteFrom(qsizetype firstKept) const;

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    /// The bytes that follow what was read, when the file still begins with exactly what was read.
    QByteArray appendedBytes() const;

    QString m_path;
    QByteArray m_bytes; ///< the whole file as read
    bool m_readComplete = false;
    bool m_hasBom = false;
    TextFile::LineEnd m_lineEnd = TextFile::LineEnd::Lf;
    std::vector<Span> m_records; ///< non-empty lines, positions in m_bytes
};
