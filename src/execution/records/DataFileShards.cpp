#include "execution/records/DataFileShards.h"

#include "core/DurableFile.h"
#include "core/TextFile.h"
#include "execution/records/DataFile.h"
#include "execution/records/DataFileLock.h"
#include "execution/records/PendingProgress.h"
#include "execution/records/ProgressRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <optional>
#include <vector>

namespace {

using DataFileShards::Result;

// The head of a move, written whole before any byte moves:
//
//     quillan split 1 | quillan gather 1
//     source <byte length> <SHA-1 in hex>   the file the records leave, as read
//     target <byte length before, -1: none> <file name>   a split: each file that records go to
//     from <file name>                      a gather: the task file whose records go to the data file
//
// and, added just before the rewritten data file takes its place:
//
//     rewritten <byte length> <SHA-1 in hex>
const QByteArray kSplitHead = QByteArrayLiteral("quillan split 1");
const QByteArray kGatherHead = QByteArrayLiteral("quillan gather 1");

struct Move
{
    bool gather = false;
    qint64 sourceLength = 0;
    QByteArray sourceHash;
    struct Target
    {
        qint64 lengthBefore = -1;
        QString name;
    };
    std::vector<Target> targets;
    QString from;
    std::optional<std::pair<qint64, QByteArray>> rewritten;
};

std::optional<Move> parseMove(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Only lines that end are whole: the last piece was cut off or is empty.
    lines.removeLast();
    if (lines.isEmpty() || (lines.first() != kSplitHead && lines.first() != kGatherHead))
        return std::nullopt;
    Move move;
    move.gather = lines.first() == kGatherHead;
    bool hasSource = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = line.left(blank);
        const QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
        const QList<QByteArray> parts = rest.split(' ');
        bool ok = false;
        if (word == "source" && parts.size() == 2) {
            move.sourceLength = parts.at(0).toLongLong(&ok);
            move.sourceHash = parts.at(1);
            hasSource = ok;
        } else if (word == "target" && parts.size() >= 2) {
            const qsizetype nameStart = rest.indexOf(' ') + 1;
            Move::Target target{parts.at(0).toLongLong(&ok), QString::fromUtf8(rest.mid(nameStart))};
            if (ok)
                move.targets.push_back(target);
        } else if (word == "from" && !rest.isEmpty()) {
            move.from = QString::fromUtf8(rest);
        } else if (word == "rewritten" && parts.size() == 2) {
            const qint64 length = parts.at(0).toLongLong(&ok);
            if (ok)
                move.rewritten = std::make_pair(length, parts.at(1));
        }
    }
    if (!hasSource)
        return std::nullopt;
    return move;
}

// The file begins with the `length` bytes whose hash is `hash`.
bool beginsWith(const QByteArray& bytes, qint64 length, const QByteArray& hash)
{
    return length <= bytes.size() && ProgressRecord::hash(QByteArrayView(bytes).first(length)) == hash;
}

QString folderOf(const QString& dataPath)
{
    return QFileInfo(dataPath).absolutePath();
}

bool cutBack(const QString& path, qint64 length, QString* why)
{
    if (length < 0)
        return !QFileInfo::exists(path) || DurableFile::remove(path, why);
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadWrite)) {
        *why = file.errorString();
        return false;
    }
    if (file.size() > length && !file.resize(length)) {
        *why = file.errorString();
        return false;
    }
    return DurableFile::sync(file, why);
}

Result failed(const QString& what, const QString& path, const QString& why)
{
    return {false, QStringLiteral("%1: %2: %3").arg(what, path, why)};
}

// Undoes the appends of a split; true when every task file is as it was.
bool undoTargets(const QString& dataPath, const std::vector<Move::Target>& targets, QString* why)
{
    bool ok = true;
    for (const Move::Target& target : targets) {
        QString failure;
        if (!cutBack(QDir(folderOf(dataPath)).filePath(target.name), target.lengthBefore, &failure)) {
            ok = false;
            *why = target.name + QStringLiteral(": ") + failure;
        }
    }
    return ok;
}

// The data file rewritten as `bytes`, with the rewrite noted in the move before it takes effect.
bool rewrite(const QString& dataPath, const QByteArray& bytes, QString* why)
{
    const auto write = [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); };
    const auto note = [&](QString* error) {
        return DurableFile::append(DataFileShards::movePath(dataPath),
                                   "rewritten " + QByteArray::number(bytes.size()) + ' ' +
                                       ProgressRecord::hash(bytes) + '\n',
                                   error);
    };
    return DurableFile::replace(dataPath, write, note, why);
}

bool writeMove(const QString& dataPath, const QByteArray& head, QString* why)
{
    const auto write = [&head](QIODevice& out) { return out.write(head) == head.size(); };
    return DurableFile::replace(DataFileShards::movePath(dataPath), write, {}, why);
}

// What another program appended to the data file since it was read; nothing when it replaced it.
std::optional<QByteArray> appendedSince(const DataFile& read, QString* why)
{
    const DataFile::Now now = read.now();
    switch (now.state) {
    case DataFile::Now::State::Grown:
        return now.appended;
    case DataFile::Now::State::Changed:
        *why = QStringLiteral("another program replaced or rewrote it meanwhile");
        return std::nullopt;
    case DataFile::Now::State::Unreadable:
        *why = now.error;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString DataFileShards::taskFilePath(const QString& dataPath, const ShardTask& task)
{
    return dataPath + task.nameSuffix();
}

QString DataFileShards::movePath(const QString& dataPath)
{
    return dataPath + QStringLiteral(".quillan-split");
}

QStringList DataFileShards::taskFiles(const QString& dataPath)
{
    const QFileInfo data(dataPath);
    const QRegularExpression name(
        QStringLiteral("^%1\\.task-\\d+-of-\\d+$").arg(QRegularExpression::escape(data.fileName())));
    QStringList found;
    const QDir folder = data.absoluteDir();
    for (const QString& entry : folder.entryList({data.fileName() + QStringLiteral(".task-*-of-*")},
                                                 QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.match(entry).hasMatch())
            found.append(folder.filePath(entry));
    }
    return found;
}

Result DataFileShards::recover(const QString& dataPath)
{
    const QString path = movePath(dataPath);
    if (!QFileInfo::exists(path))
        return {};
    const TextFile::Contents contents = TextFile::readRegular(path, qint64(1) << 20);
    QString why;
    const std::optional<Move> move = contents.ok() ? parseMove(contents.bytes) : std::nullopt;
    // A head cut off was never acted on: the move is written whole before anything moves.
    if (!move) {
        if (!contents.ok() && contents.status != TextFile::Contents::Status::Missing)
            return failed(QStringLiteral("The note of a split of the data file cannot be read"), path,
                          contents.error);
        if (contents.ok() && !DurableFile::remove(path, &why))
            return failed(QStringLiteral("The note of a split of the data file cannot be removed"), path,
                          why);
        return {};
    }
    const TextFile::Contents data = TextFile::readRegular(dataPath, TextFile::kDataFileLimit);
    if (!data.ok() && data.status != TextFile::Contents::Status::Missing)
        return failed(QStringLiteral("The data file cannot be read to finish an earlier split"), dataPath,
                      data.error);
    const bool rewritten = move->rewritten && data.ok() &&
                           beginsWith(data.bytes, move->rewritten->first, move->rewritten->second);
    QString message;
    if (move->gather) {
        const QString from = QDir(folderOf(dataPath)).filePath(move->from);
        // The records are in the data file now: the task file they came from goes, unless it changed.
        if (rewritten && !move->from.isEmpty()) {
            const TextFile::Contents source = TextFile::readRegular(from, TextFile::kDataFileLimit);
            if (source.ok() && source.bytes.size() == move->sourceLength &&
                beginsWith(source.bytes, move->sourceLength, move->sourceHash) &&
                !DurableFile::remove(from, &why))
                return failed(QStringLiteral("A task file whose records went back to the data file cannot "
                                             "be deleted"),
                              from, why);
        }
    } else if (!rewritten) {
        if (data.ok() && beginsWith(data.bytes, move->sourceLength, move->sourceHash)) {
            // The data file still holds the records: those already in task files go from there again.
            if (!undoTargets(dataPath, move->targets, &why))
                return failed(QStringLiteral("An earlier split of the data file cannot be undone"), dataPath,
                              why);
            message = QStringLiteral("An earlier split of the data file that was cut short was undone: %1")
                          .arg(dataPath);
        } else {
            // Another program changed the data file: the records moved stay in the task files, where
            // they are at least not lost.
            message = QStringLiteral("An earlier split of the data file was cut short, and the data file "
                                     "was changed since; the records moved stay in the task files: %1")
                          .arg(dataPath);
        }
    }
    if (!DurableFile::remove(path, &why))
        return failed(QStringLiteral("The note of a split of the data file cannot be removed"), path, why);
    return {true, message};
}

Result DataFileShards::deal(const QString& dataPath, int count)
{
    const DataFile read = DataFile::read(dataPath, true);
    if (!read.readComplete())
        return failed(QStringLiteral("The data file cannot be read to split it"), dataPath, read.readError());
    if (read.recordCount() == 0 || count < 1)
        return {};

    // A task whose lock is held is consuming its file now: what it is given would be lost in its rewrite.
    struct Target
    {
        QString path;
        std::unique_ptr<DataFileLock> lock;
        qint64 lengthBefore = -1;
        QByteArray bytes;
    };
    std::vector<Target> targets;
    QStringList notes;
    for (int index = 0; index < count; ++index) {
        Target target{
            taskFilePath(dataPath, ShardTask{index, count}), std::make_unique<DataFileLock>(), -1, {}};
        QString detail;
        if (target.lock->tryLock(target.path, &detail) != DataFileLock::Result::Taken)
            continue;
        // A run of the task cut short is finished first: its progress record counts its file as read.
        const PendingProgress::Result pending = PendingProgress::apply(target.path);
        if (pending.end == PendingProgress::End::Failed) {
            notes.append(pending.message);
            continue;
        }
        if (const QFileInfo info(target.path); info.exists())
            target.lengthBefore = info.size();
        targets.push_back(std::move(target));
    }
    if (targets.empty())
        return {true, notes.join(QLatin1Char('\n'))};

    const QByteArrayView lineEnd = TextFile::lineEndBytes(read.lineEnd());
    for (Target& target : targets) {
        if (read.hasBom() && target.lengthBefore <= 0)
            target.bytes.append(TextFile::kUtf8Bom);
    }
    for (qsizetype record = 0; record < read.recordCount(); ++record) {
        QByteArray& bytes = targets.at(size_t(record) % targets.size()).bytes;
        bytes.append(read.recordBytes(record));
        bytes.append(lineEnd);
    }

    QByteArray head = kSplitHead + "\nsource " + QByteArray::number(read.bytes().size()) + ' ' +
                      ProgressRecord::hash(read.bytes()) + '\n';
    for (const Target& target : targets) {
        const QString name = QFileInfo(target.path).fileName();
        head += "target " + QByteArray::number(target.lengthBefore) + ' ' + name.toUtf8() + '\n';
    }
    QString why;
    if (!writeMove(dataPath, head, &why))
        return failed(QStringLiteral("The data file cannot be split"), movePath(dataPath), why);

    // Settled from what the files hold, as after a crash: a rewrite that failed only in syncing its folder
    // has moved the records all the same.
    const auto undo = [&](const QString& what, const QString& path, const QString& failure) {
        recover(dataPath);
        return failed(what, path, failure);
    };
    for (const Target& target : targets) {
        if (!DurableFile::append(target.path, target.bytes, &why))
            return undo(QStringLiteral("A task file cannot be written"), target.path, why);
    }
    // What was not yet a record stays, and so does whatever was appended since the file was read.
    const std::optional<QByteArray> appended = appendedSince(read, &why);
    if (!appended)
        return undo(QStringLiteral("The data file cannot be split"), dataPath, why);
    QByteArray rest;
    if (read.hasBom())
        rest.append(TextFile::kUtf8Bom);
    rest.append(read.tail());
    rest.append(*appended);
    if (!rewrite(dataPath, rest, &why))
        return undo(QStringLiteral("The data file cannot be rewritten after a split"), dataPath, why);
    if (!DurableFile::remove(movePath(dataPath), &why))
        notes.append(QStringLiteral("The note of a split of the data file cannot be removed: %1: %2")
                         .arg(movePath(dataPath), why));
    return {true, notes.join(QLatin1Char('\n'))};
}

Result DataFileShards::gather(const QString& dataPath, const QString& taskFile)
{
    // A task file is never written line by line, so its last line is a record even without a line end.
    const DataFile source = DataFile::read(taskFile, false);
    if (!source.readComplete())
        return failed(QStringLiteral("A task file cannot be read"), taskFile, source.readError());
    QString why;
    if (source.recordCount() == 0) {
        if (!DurableFile::remove(taskFile, &why))
            return failed(QStringLiteral("An empty task file cannot be deleted"), taskFile, why);
        return {};
    }
    const DataFile read = DataFile::read(dataPath, true);
    if (!read.readComplete())
        return failed(QStringLiteral("The data file cannot be read"), dataPath, read.readError());

    const QByteArray head = kGatherHead + "\nsource " + QByteArray::number(source.bytes().size()) + ' ' +
                            ProgressRecord::hash(source.bytes()) + "\nfrom " +
                            QFileInfo(taskFile).fileName().toUtf8() + '\n';
    if (!writeMove(dataPath, head, &why))
        return failed(QStringLiteral("A task file cannot be taken back"), movePath(dataPath), why);
    const std::optional<QByteArray> appended = appendedSince(read, &why);
    const bool hasBom = read.hasBom() || (read.bytes().isEmpty() && source.hasBom());
    const QByteArrayView lineEnd =
        TextFile::lineEndBytes(read.hasLineEnd() ? read.lineEnd() : source.lineEnd());
    // In front, so that a last line still being written stays the last.
    QByteArray bytes;
    if (hasBom)
        bytes.append(TextFile::kUtf8Bom);
    for (qsizetype record = 0; record < source.recordCount(); ++record) {
        bytes.append(source.recordBytes(record));
        bytes.append(lineEnd);
    }
    if (appended) {
        bytes.append(QByteArrayView(read.bytes()).sliced(read.hasBom() ? TextFile::kUtf8Bom.size() : 0));
        bytes.append(*appended);
    }
    if (!appended || !rewrite(dataPath, bytes, &why)) {
        recover(dataPath);
        return failed(QStringLiteral("The records of a task file cannot be taken back"), dataPath, why);
    }
    if (!DurableFile::remove(taskFile, &why))
        return failed(
            QStringLiteral("A task file whose records went back to the data file cannot be deleted"),
            taskFile, why);
    if (!DurableFile::remove(movePath(dataPath), &why))
        return failed(QStringLiteral("The note of a split of the data file cannot be removed"),
                      movePath(dataPath), why);
    return {};
}
