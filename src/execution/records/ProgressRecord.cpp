/*
 * Writes, reads back and syncs the journal of settled records that a consuming run keeps beside
 * its data file. start() or resume() must open it first; on a closed journal the adding and noting
 * calls succeed without writing. Settled lines are appended unsynced, and whenSynced() gathers
 * their waiters into batches, with one sync running at a time on another thread. A shared synced
 * size marks how far the file can be relied on, and a failed sync cuts the file back to it.
 */
#include "execution/records/ProgressRecord.h"

#include "core/DurableFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFuture>
#include <QList>

#include <utility>

namespace {

const QByteArray kHead = "quillan progress 1";

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString ProgressRecord::pathFor(const QString& dataPath)
{
    return dataPath + QStringLiteral(".quillan-progress");
}

QByteArray ProgressRecord::hash(QByteArrayView bytes)
{
    // Hex digits contain neither a space nor a line break, so the result can stand as one word of
    // a line that parse() splits.
    return QCryptographicHash::hash(bytes, HashAlgorithm).toHex();
}

std::optional<ProgressRecord::Content> ProgressRecord::parse(const QByteArray& bytes)
{
    // Splitting "a\nb" gives "a" and "b", and the unfinished "b" is dropped below; "a\nb\n" gives
    // a third, empty piece, and both lines stay.
    QList<QByteArray> lines = bytes.split('\n');
    // The last piece is empty after a whole line, or a line a crash cut off.
    lines.removeLast();
    if (lines.size() < 3 || lines.at(0) != kHead)
        return std::nullopt;

    Content content;
    const QList<QByteArray> read = lines.at(1).split(' ');
    const QList<QByteArray> finish = lines.at(2).split(' ');
    bool ok[4] = {false, false, false, false};
    if (read.size() != 3 || read.at(0) != "read" || finish.size() != 3 || finish.at(0) != "finish")
        return std::nullopt;
    content.readLength = read.at(1).toLongLong(&ok[0]);
    content.readHash = read.at(2);
    content.datasets = finish.at(1).toInt(&ok[1]);
    content.delit = finish.at(2).toInt(&ok[2]) == -1;
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;

    // Lines with an unknown first word or a wrong number of words are passed over rather than
    // making the record invalid. When several finishing lines are present, the last one counts.
    for (qsizetype index = 3; index < lines.size(); ++index) {
        const QList<QByteArray> words = lines.at(index).split(' ');
        if (words.first() == "settled" && words.size() == 2) {
            const qint64 record = words.at(1).toLongLong(&ok[3]);
            if (ok[3] && record >= 0)
                content.settled.push_back(record);
        } else if (words.first() == "rewritten" && words.size() == 3) {
            content.finishing = Content::Finishing::Rewritten;
            content.newLength = words.at(1).toLongLong();
            content.newHash = words.at(2);
        } else if (words.first() == "deleted" && words.size() == 2) {
            content.finishing = Content::Finishing::Deleted;
            content.deletedModified = words.at(1).toLongLong();
        }
    }
    return content;
}

bool ProgressRecord::start(const QString& path, QByteArrayView readBytes, qint32 datasets, bool delit,
                           QString* error)
{
    // For 1200 bytes read, 5 datasets and delit set, the second line is "read 1200 " with the
    // hash, and the third is "finish 5 -1".
    const QByteArray head = kHead + "\nread " + QByteArray::number(readBytes.size()) + ' ' + hash(readBytes) +
                            "\nfinish " + QByteArray::number(datasets) + ' ' + (delit ? "-1" : "0") + '\n';
    // Whole or not at all: a record cut off in its head would be no record.
    const bool written = DurableFile::replace(
        path, [&head](QIODevice& out) { return out.write(head) == head.size(); }, {}, error);
    return written && resume(path, error);
}

bool ProgressRecord::resume(const QString& path, QString* error)
{
    m_file.close();
    m_file.setFileName(path);
    // Unbuffered, so that a written line has left this object before startSync() takes the size
    // and another descriptor syncs the file.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(error, QStringLiteral("%1: %2").arg(path, m_file.errorString()));
    // What the file already holds is the baseline: a later failed sync never cuts into it.
    m_syncedSize = m_file.size();
    return true;
}

bool ProgressRecord::addSettled(qint64 record, QString* error)
{
    if (!m_file.isOpen())
        return true;
    QString why;
    if (!DurableFile::appendUnsynced(m_file, "settled " + QByteArray::number(record) + '\n', &why))
        return fail(error, QStringLiteral("%1: %2").arg(m_file.fileName(), why));
    return true;
}

void ProgressRecord::whenSynced(std::function<void(const QString& failure)> done)
{
    if (!m_file.isOpen()) {
        done({});
        return;
    }
    // The waiter is queued before a sync starts, because startSync() takes over the queue. If one
    // is running already, the waiter stays for the next, as its line may have been written too
    // late for this one.
    m_nextWaiters.push_back(std::move(done));
    if (!m_syncing)
        startSync();
}

void ProgressRecord::startSync()
{
    m_syncing = true;
    m_syncWaiters = std::exchange(m_nextWaiters, {});
    // The size is taken together with the waiters, before the sync begins, so it claims nothing
    // for lines written later. If it is 300 here and the file has grown to 340 by the answer, only
    // 300 counts as synced.
    const qint64 size = m_file.size();
    // A file of its own, so that the sync touches nothing this thread uses; a sync of any descriptor of
    // the file puts all of its content on the disk.
    QtFuture::makeReadyFuture()
        .then(QtFuture::Launch::Async,
              [path = m_file.fileName()] {
                  QFile file(path);
                  QString why;
                  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                      return file.errorString();
                  DurableFile::sync(file, &why);
                  // Empty text stands for success. The answer is delivered in the thread of
                  // m_syncAnswers, and is not delivered once that object is destroyed, so it
                  // cannot reach a record that is gone.
                  return why;
              })
        .then(m_syncAnswers.get(), [this, size](const QString& failure) { syncEnded(size, failure); });
}

void ProgressRecord::syncEnded(qint64 size, const QString& failure)
{
    m_syncing = false;
    std::vector<SyncWaiter> answered = std::exchange(m_syncWaiters, {});
    QString why;
    if (failure.isEmpty()) {
        m_syncedSize = size;
    } else {
        // What the disk may not hold goes, and with it the lines written since, whose sync could only
        // come after this one.
        m_file.resize(m_syncedSize);
        // With 300 bytes synced, a failed sync that covered 340 and a file now at 380, the cut
        // goes back to 300. The waiters for the last 40 bytes have lost their lines too, so they
        // hear the same failure.
        for (SyncWaiter& waiter : std::exchange(m_nextWaiters, {}))
            answered.push_back(std::move(waiter));
        why = QStringLiteral("%1: %2").arg(m_file.fileName(), failure);
    }
    // Started before the waiters are called: a waiter that calls whenSynced() again then finds
    // m_syncing set and joins the queue instead of starting a second sync.
    if (!m_nextWaiters.empty())
        startSync();
    // The loop uses only local variables, so a waiter may add new waiters without disturbing it.
    for (const SyncWaiter& waiter : answered)
        waiter(why);
}

bool ProgressRecord::noteRewritten(qint64 length, const QByteArray& hash, QString* error)
{
    return appendLine("rewritten " + QByteArray::number(length) + ' ' + hash, error);
}

bool ProgressRecord::noteDeleted(qint64 modifiedMs, QString* error)
{
    return appendLine("deleted " + QByteArray::number(modifiedMs), error);
}

bool ProgressRecord::remove(QString* error)
{
    // A record that was never opened, or was already removed, counts as removed.
    if (!m_file.isOpen())
        return true;
    const QString path = m_file.fileName();
    m_file.close();
    return DurableFile::remove(path, error);
}

bool ProgressRecord::appendLine(const QByteArray& line, QString* error)
{
    if (!m_file.isOpen())
        return true;
    // A line cut off by a full disk would run into the next one, which a later run could not read.
    QString why;
    if (!DurableFile::appendTo(m_file, line + '\n', &why))
        return fail(error, QStringLiteral("%1: %2").arg(m_file.fileName(), why));
    // The whole file now counts as synced, including settled lines appended before this one.
    m_syncedSize = m_file.size();
    return true;
}
