/*
 * Settles a data file for which an earlier run left a progress record. apply() reads the record
 * and the file's bytes, resumes the record as the journal and passes them to finish(), which
 * decides whether the work is already done, no longer fits or must be carried out now. The record
 * is removed afterwards unless the result is Failed, so a later call can try again.
 */
#include "execution/PendingProgress.h"

#include "execution/DataFile.h"
#include "execution/DataFileFinish.h"
#include "execution/DurableFile.h"
#include "execution/ProgressRecord.h"
#include "execution/TextFile.h"

#include <QDateTime>
#include <QFileInfo>

#include <vector>

namespace {

using Finishing = ProgressRecord::Content::Finishing;

// The finished file is there already, or the file there is not the one that was to be deleted.
bool finishedAlready(const ProgressRecord::Content& content, const QString& dataPath, const QByteArray& bytes)
{
    // The length is tested first because first() must not reach past the end of the bytes. Only
    // the leading newLength bytes count, so text appended after the rewrite does not undo the
    // match.
    if (content.finishing == Finishing::Rewritten)
        return content.newLength <= bytes.size() &&
               ProgressRecord::hash(QByteArrayView(bytes).first(content.newLength)) == content.newHash;
    // The deletion is still due only while the file carries the recorded modification time.
    if (content.finishing == Finishing::Deleted)
        return QFileInfo(dataPath).lastModified().toMSecsSinceEpoch() != content.deletedModified;
    return false;
}

PendingProgress::Result finish(const ProgressRecord::Content& content, const QString& dataPath,
                               const QByteArray& bytes, ProgressRecord& journal)
{
    using PendingProgress::End;
    // Asked before the readHash test: a file already rewritten need not match what the earlier run
    // read, and its record would be reported as dropped.
    if (finishedAlready(content, dataPath, bytes))
        return {End::Finished, {}};
    if (content.settled.empty())
        return {End::Nothing, {}};
    // Only the part the earlier run read is compared. With readLength 100 and a file of 120 bytes,
    // the last 20 do not matter; a file of 90 bytes drops the record.
    if (content.readLength > bytes.size() ||
        ProgressRecord::hash(QByteArrayView(bytes).first(content.readLength)) != content.readHash)
        return {End::Dropped,
                QStringLiteral(
                    "The progress record %1 no longer fits its data file, which another program changed; "
                    "it was dropped")
                    .arg(ProgressRecord::pathFor(dataPath))};

    const DataFile read = DataFile::fromBytes(dataPath, bytes.first(content.readLength));
    std::vector<bool> settled(size_t(read.recordCount()), false);
    for (const qint64 record : content.settled) {
        // Records are numbered from 0, so with 5 records the number 5 is skipped rather than
        // written past the end of the vector.
        if (record < read.recordCount())
            settled[size_t(record)] = true;
    }
    const DataFileFinish::Result finished =
        DataFileFinish::finish(read, settled, content.datasets, content.delit, journal);
    if (finished.end != DataFileFinish::End::Done)
        return {End::Failed,
                QStringLiteral("The data file of an earlier run that was cut short cannot be finished, "
                               "so nothing was sent: %1")
                    .arg(finished.message)};
    return {End::Finished,
            QStringLiteral("The data file was first finished for an earlier run that was cut short: %1")
                .arg(dataPath)};
}

} // namespace

PendingProgress::Result PendingProgress::apply(const QString& dataPath)
{
    const QString recordPath = ProgressRecord::pathFor(dataPath);
    if (!QFileInfo::exists(recordPath))
        return {};
    QString why;
    const auto content = ProgressRecord::read(recordPath);
    if (!content) {
        // Cut off in its head: the run that wrote it had sent nothing yet.
        if (!DurableFile::remove(recordPath, &why))
            return {End::Nothing,
                    QStringLiteral("A progress record that holds nothing cannot be removed: %1").arg(why)};
        return {};
    }
    bool complete = false;
    const QByteArray bytes = TextFile::readBytes(dataPath, &complete);
    if (!complete)
        return {End::Failed, QStringLiteral("The data file cannot be read: %1").arg(dataPath)};
    ProgressRecord journal;
    if (!journal.resume(recordPath, &why))
        return {
            End::Failed,
            QStringLiteral("The progress record of an earlier run cannot be used, so nothing was sent: %1")
                .arg(why)};

    Result result = finish(*content, dataPath, bytes, journal);
    // A record that cannot be removed only adds to the message; the end that finish() reported
    // stands.
    if (result.end != End::Failed && !journal.remove(&why))
        result.message += QStringLiteral("%1The progress record cannot be removed: %2")
                              .arg(result.message.isEmpty() ? QString() : QStringLiteral("; "), why);
    return result;
}
