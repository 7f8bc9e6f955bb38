#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>

/// Reading the plain-text files of a run (scripts, data files, "replace.txt") line by line.
///
/// Lines end the way the file's writer meant: a file without any CR is cut at LF (files written on
/// Linux); a file that holds a CR anywhere is cut at CR LF or a lone CR, and a lone LF stays inside its
/// line (files written on Windows). A UTF-8 byte-order mark at the start is
/// skipped.
namespace TextFile {

/// How the lines of a file end, so that a rewrite keeps them: LF for a file that holds no CR.
enum class LineEnd { Lf, CrLf };

/// A regular file at `path`. Hidden files and folders count as missing.
bool fileExists(const QString& path);

/// What reading a whole file within a bound found.
struct Contents
{
    enum class Status {
        Read,
        Missing,    ///< nothing stands at the path
        NotRegular, ///< a pipe, a device, a socket or a folder stands there
        TooLarge,   ///< larger than the bound
        Unreadable, ///< it could not be opened or read to its end
    };
    Status status = Status::Missing;
    QByteArray bytes; ///< the whole file when Read
    QString error;    ///< why not, without the path, which callers name
    bool ok() const { return status == Status::Read; }
};

/// Bounds that fit each kind of file a run reads.
inline constexpr qint64 kScriptLimit = qint64(16) << 20;
inline constexpr qint64 kReplacementsLimit = qint64(16) << 20;
inline constexpr qint64 kDataFileLimit = qint64(2) << 30;

/// Reads the file at `path` whole, but only when it is a regular file (links followed) of at most
/// `limit` bytes: whatever else stands at a path is never opened in a way that could block, and never
/// read further than the bound.
Contents readRegular(const QString& path, qint64 limit);

/// Something that is no regular file and no folder stands at `path` (a pipe, a device, a socket);
/// hidden entries count as missing.
bool isSpecialFile(const QString& path);

/// The length of `content` up to and including its last line end (the same line ends as
/// forEachLine): what follows is a line still being written.
qsizetype wholeLinesLength(QByteArrayView content);

/// The file's lines, each decoded on its own (UTF-8 where valid, else Windows-1252); empty lines are
/// kept, callers drop them. A file that cannot be read, is no regular file or is larger than a script
/// may be (kScriptLimit) gives none.
QStringList readLines(const QString& path);

/// The lines of `bytes` (a whole file, byte-order mark and all), decoded.
QStringList decodeLines(QByteArrayView bytes);

inline constexpr QByteArrayView kUtf8Bom{"\xEF\xBB\xBF", 3};

inline bool startsWithBom(QByteArrayView bytes)
{
    return bytes.startsWith(kUtf8Bom);
}

/// The line-end style of a file's content.
LineEnd lineEndOf(QByteArrayView content);

inline QByteArrayView lineEndBytes(LineEnd lineEnd)
{
    return lineEnd == LineEnd::Lf ? QByteArrayView("\n", 1) : QByteArrayView("\r\n", 2);
}

/// Calls `visit(start, length)` for every line of `content` (without byte-order mark), in order, line
/// ends excluded. A line end at the very end opens no further line.
template <typename Visitor> void forEachLine(QByteArrayView content, Visitor&& visit)
{
    const char* const begin = content.data();
    const qsizetype size = content.size();
    if (size == 0)
        return;
    const bool crEnds = std::memchr(begin, '\r', size_t(size)) != nullptr;
    const char terminator = crEnds ? '\r' : '\n';
    qsizetype start = 0;
    while (start < size) {
        const void* found = std::memchr(begin + start, terminator, size_t(size - start));
        if (!found) {
            visit(start, size - start);
            return;
        }
        const qsizetype end = static_cast<const char*>(found) - begin;
        visit(start, end - start);
        start = end + 1;
        if (crEnds && start < size && begin[start] == '\n')
            ++start;
    }
}

/// The lines of `content` (without byte-order mark) as views into it.
QList<QByteArrayView> splitLines(QByteArrayView content);

} // namespace TextFile
