#pragma once

#include "execution/records/ShardTask.h"

#include <QString>
#include <QStringList>

/// One data file split among the tasks of a job: each task consumes a file of its own beside it,
/// "<data file>.task-I-of-N", an ordinary data file with its own lock and progress record.
///
/// Records leave the data file only through a move that its lock covers: the lines go to their new
/// files first, synced, then the file they left is rewritten without them. "<data file>.quillan-split"
/// notes each move before it starts and goes when it is done, so that the next holder of the lock
/// undoes or completes a move that a crash cut short (recover()): no record is lost and none is in
/// two files.
namespace DataFileShards {

QString taskFilePath(const QString& dataPath, const ShardTask& task);
QString movePath(const QString& dataPath);
/// The task files beside the data file, of any count of tasks.
QStringList taskFiles(const QString& dataPath);

struct Result
{
    bool ok = true;
    QString message; ///< what went wrong, or what was done that someone should hear of
};

/// Finishes a move of the data file's records that a crash cut short. The caller holds the data file's
/// lock.
Result recover(const QString& dataPath);

/// Moves the whole-line records of the data file into the files of the `count` tasks whose lock can be
/// taken now, in turn (the first record to the first of them, and so on), each appended byte for byte
/// with the data file's line end; the file keeps its empty lines' records out, and a last line without
/// a line end, and whatever is appended meanwhile, stay in it. A task file is first finished for a run
/// of its task that was cut short. The caller holds the data file's lock.
Result deal(const QString& dataPath, int count);

/// Moves the records of `taskFile` (whose lock the caller holds, its own run finished) to the front of
/// the data file, and deletes it: the records of a task that was never started again go back to
/// whoever consumes the data file. The caller holds the data file's lock.
Result gather(const QString& dataPath, const QString& taskFile);

} // namespace DataFileShards
