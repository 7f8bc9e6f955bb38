/*
 * Finishes, from the progress record beside a data file, what an interrupted run left undone
 * there. The record is read and parsed before the data file, and a missing record or an incomplete
 * head ends the work early. The checks then decide whether the file is already finished, has
 * nothing settled, no longer matches, or must have its settled records taken out now. The journal
 * is reopened before that decision because the finishing step receives it, and it is kept when
 * that step fails, so that a later run can try again.
 */
#include "execution/records/PendingProgress.h"

#include "core/DurableFile.h"
#include "core/TextFile.h"
#include "execution/records/DataFile.h"
#include "execution/records/DataFileFinish.h"
#include "execution/records/ProgressRecord.h"

#include <QDateTime>
#include <QFileInfo>

#include <vector>

namespace {

using Finishing = ProgressRecord::Content::Finishing;

// The finished file is there already, or the file there is not the one that was to be deleted.
bool finishedAlready(const ProgressRecord::Content& content, const QString& dataPath, const QByteArray& bytes)
{
    // Only the first newLength bytes are hashed, so lines appended after the rewrite do not spoil
    // the match: with newLength 120 and a file of 150 bytes, the last 30 are ignored. A mismatch
    // means that the noted rewrite did not take place.
    if (content.finishing == Finishing::Rewritten)
        return content.newLength <= bytes.size() &&
               ProgressRecord::hash(QByteArrayView(bytes).first(content.newLength)) == content.newHash;
    // An unchanged modification time means that the noted deletion never happened, so the file
    // still has to be finished.
    if (content.finishing == Finishing::Deleted)
        return QFileInfo(dataPath).lastModified().toMSecsSinceEpoch() != content.deletedModified;
    return false;
}

PendingProgress::Result finish(const ProgressRecord::Content& content, const QString& dataPath,
                               const QString& link, const QByteArray& bytes, ProgressRecord& journal)
{
    using PendingProgress::End;
    // This must come before the check against readHash: a rewritten file no longer has the bytes
    // that the run read, and would be reported as dropped.
    if (finishedAlready(content, dataPath, bytes))
        return {End::Finished, {}};
    if (content.settled.empty())
        return {End::Nothing, {}};
    // The length is compared first because first() may not reach past the end. Bytes beyond
    // readLength are not compared, so a file that only grew still fits.
    if (content.readLength > bytes.size() ||
        ProgressRecord::hash(QByteArrayView(bytes).first(content.readLength)) != content.readHash)
        return {End::Dropped,
                QStringLiteral(
                    "The progress record %1 no longer fits its data file, which another program changed; "
                    "it was dropped")
                    .arg(ProgressRecord::pathFor(dataPath))};

    // Numbered as the run that wrote the record numbered them: whole lines only.
    const DataFile read = DataFile::fromBytes(dataPath, bytes.first(content.readLength), true);
    std::vector<bool> settled(size_t(read.recordCount()), false);
    for (const qint64 record : content.settled) {
        if (record < read.recordCount())
            settled[size_t(record)] = true;
    }
    // The datasets and delit values come from the record, so the file is finished as the
    // interrupted run was asked to, whatever the present run wants.
    const DataFileFinish::Result finished =
        DataFileFinish::finish(read, settled, content.datasets, content.delit, journal, link);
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

PendingProgress::Result PendingProgress::apply(const QString& dataPath, const QString& link)
{
    const QString recordPath = ProgressRecord::pathFor(dataPath);
    if (!QFileInfo::exists(recordPath))
        return {};
    // A pipe would hold the run up for good, and a huge file fill the memory: neither is a record.
    const TextFile::Contents record =
        TextFile::readRegular(recordPath, ProgressRecord::sizeLimit(QFileInfo(dataPath).size()));
    // The record can vanish between the existence check and the read, which counts as no record.
    if (record.status == TextFile::Contents::Status::Missing)
        return {};
    if (!record.ok())
        return {End::Failed, QStringLiteral("The progress record beside the data file cannot be used, so "
                                            "nothing was sent: %1: %2")
                                 .arg(recordPath, record.error)};
    QString why;
    const auto content = ProgressRecord::parse(record.bytes);
    if (!content) {
        // Cut off in its head: the run that wrote it had sent nothing yet.
        if (!DurableFile::remove(recordPath, &why))
            return {End::Nothing,
                    QStringLiteral("A progress record that holds nothing cannot be removed: %1").arg(why)};
        return {};
    }
    const TextFile::Contents data = TextFile::readRegular(dataPath, TextFile::kDataFileLimit);
    if (!data.ok())
        return {End::Failed,
                QStringLiteral("The data file cannot be read: %1: %2").arg(dataPath, data.error)};
    const QByteArray& bytes = data.bytes;
    ProgressRecord journal;
    if (!journal.resume(recordPath, &why))
        return {
            End::Failed,
            QStringLiteral("The progress record of an earlier run cannot be used, so nothing was sent: %1")
                .arg(why)};

    Result result = finish(*content, dataPath, link, bytes, journal);
    // A failed removal only adds to the message and leaves the end as it was, since the data file
    // itself is already dealt with.
    if (result.end != End::Failed && !journal.remove(&why))
        result.message += QStringLiteral("%1The progress record cannot be removed: %2")
                              .arg(result.message.isEmpty() ? QString() : QStringLiteral("; "), why);
    return result;
}
