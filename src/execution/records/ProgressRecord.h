#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// The progress record of a run that consumes its data file, beside that file: "<data file name>" +
/// ".quillan-progress" (no ".qls" listing of a hot folder picks it up). It lets the next run finish
/// what a run cut short by a crash or a power cut had done, so that no record is lost and only the
/// pass in flight can be sent twice.
///
/// Plain text, one item a line, each line synced to the disk before anything relies on it (the lines of
/// records that settle close together share one sync):
///
///     quillan progress 1
///     read <byte length> <SHA-1 in hex>      the data file's bytes as the run read them
///     finish <datasets> <delit>              what the run was asked to do with them
///     settled <record>                       one line per record that went through or was logged
///     rewritten <byte length> <SHA-1 in hex> written just before the finished file replaces it
///     deleted <modification time in ms>      written just before the finished file is deleted
///
/// Records are numbered from 0 among the file's non-empty lines. The head (first three lines) is
/// written whole before the first pass; a line cut off by a crash is ignored.
class ProgressRecord
{
public:
    struct Content
    {
        qint64 readLength = 0;
        QByteArray readHash;
        qint32 datasets = 0;
        bool delit = false;
        std::vector<qint64> settled;
        enum class Finishing { No, Rewritten, Deleted };
        Finishing finishing = Finishing::No;
        qint64 newLength = 0;       ///< rewritten
        QByteArray newHash;         ///< rewritten
        qint64 deletedModified = 0; ///< deleted
    };

    static QString pathFor(const QString& dataPath);
    /// Tells the data file apart from another one, not from an attacker: SHA-1 is quick on large files.
    /// A rewrite hashes what it writes with the same one, so that a later run can recognise it.
    static constexpr QCryptographicHash::Algorithm HashAlgorithm = QCryptographicHash::Sha1;
    static QByteArray hash(QByteArrayView bytes);
    /// What a record holds; nothing when its head is incomplete.
    static std::optional<Content> parse(const QByteArray& bytes);
    /// The largest record a data file of `dataSize` bytes can have: a line for each of its records at
    /// most (each is a byte and a line end at least), and the head. Anything larger is no record.
    static qint64 sizeLimit(qint64 dataSize) { return (qint64(1) << 20) + 10 * dataSize; }

    /// Writes the head of a new record for a run that read `readBytes`.
    bool start(const QString& path, QByteArrayView readBytes, qint32 datasets, bool delit, QString* error);
    /// Goes on with a record that an earlier run left.
    bool resume(const QString& path, QString* error);

    /// Writes the line of a record that went through or was logged; it is on the disk once whenSynced()
    /// answers.
    bool addSettled(qint64 record, QString* error);
    /// `done` hears, in this thread, once every line written so far is on the disk (empty text), or with
    /// what failed: the lines since the last sync are then taken out again. The sync runs beside the
    /// loop, and lines written while it runs share the next one, so that records settling close together
    /// wait for one sync, not one each. A record that is not open answers at once.
    void whenSynced(std::function<void(const QString& failure)> done);
    bool noteRewritten(qint64 length, const QByteArray& hash, QString* error);
    bool noteDeleted(qint64 modifiedMs, QString* error);
    /// The data file is finished: the record goes.
    bool remove(QString* error);

private:
    using SyncWaiter = std::function<void(const QString&)>;

    bool appendLine(const QByteArray& line, QString* error);
    void startSync();
    void syncEnded(qint64 size, const QString& failure);

    QFile m_file;
    qint64 m_syncedSize = 0; ///< what the last sync covered
    bool m_syncing = false;
    std::vector<SyncWaiter> m_syncWaiters; ///< of the running sync
    std::vector<SyncWaiter> m_nextWaiters; ///< of lines written since it began
    /// The answers of syncs go with the record.
    std::unique_ptr<QObject> m_syncAnswers = std::make_unique<QObject>();
};
