#pragma once

#include <QString>

#include <vector>

class DataFile;
class ProgressRecord;

/// The end of a run that consumes its data file: the records that went through or were logged go,
/// every other record stays byte for byte, and so does whatever another program appended meanwhile.
namespace DataFileFinish {

enum class End {
    Done,
    Untouched, ///< another program replaced or rewrote the file during the run: it is left to that one
    Failed,    ///< the file could not be rewritten or deleted: it is as it was
};
struct Result
{
    End end = End::Done;
    QString message; ///< what went wrong, for the run's messages
};

/// Finishes `read` (the file as the run read it). `settled` marks its records that go. The file is
/// rewritten so: the remaining records, each with the file's line end, then one
/// empty line; with more `datasets` than records and nothing left, an empty file. With
/// `deleteWhenDone` it is deleted instead, unless records remain, which it then holds alone; a file
/// reached through the symbolic link `link` (empty: none) is emptied instead, and the link deleted.
/// A last line still being written, and whatever was appended during the run, stay at the end.
/// `journal` notes the rewrite or deletion just before it happens.
Result finish(const DataFile& read, const std::vector<bool>& settled, qint32 datasets, bool deleteWhenDone,
              ProgressRecord& journal, const QString& link = {});

} // namespace DataFileFinish
