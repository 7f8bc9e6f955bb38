#pragma once

#include <QString>

/// Finishing the data file of a consuming run that a crash, a kill or a power cut ended, from the
/// progress record it left beside the file (ProgressRecord), before anything else reads the file.
namespace PendingProgress {

enum class End {
    Nothing,  ///< no record was left, or one from before the first record went out
    Finished, ///< the records that had gone through were taken out now, or had been already
    Dropped,  ///< the record no longer fits the file, which another program changed
    Failed,   ///< the file could not be finished: nothing may be sent from it
};
struct Result
{
    End end = End::Nothing;
    QString message; ///< what happened, for the run's messages; empty when there is nothing to say
};

/// `dataPath` is the data file itself; `link` the symbolic link through which the run found it (empty:
/// none), which a deleting run deletes.
Result apply(const QString& dataPath, const QString& link = {});

} // namespace PendingProgress
