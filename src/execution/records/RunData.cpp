#include "execution/records/RunData.h"

#include "core/BoundedText.h"
#include "core/Conversions.h"
#include "core/DurableFile.h"
#include "core/TextFile.h"
#include "execution/records/DataFile.h"
#include "execution/records/DataFileFinish.h"
#include "execution/records/DataFileLocation.h"
#include "execution/records/DataFileLock.h"
#include "execution/records/DataFileShards.h"
#include "execution/records/ErrorLog.h"
#include "execution/records/PendingProgress.h"
#include "execution/records/Replacements.h"
#include "execution/script/ScriptLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

// How many names (hard links) the file has; 1 where the system cannot tell.
int hardLinks(const QString& path)
{
#if defined(Q_OS_UNIX)
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return int(std::min<nlink_t>(info.st_nlink, std::numeric_limits<int>::max()));
#else
    Q_UNUSED(path)
#endif
    return 1;
}

// How long a task waits for the data file's lock, which another task holds only while it moves records:
// longer than an NFS v4 server keeps the lock of a machine that went down (90 seconds by default).
constexpr int kSplitWaitMs = 120 * 1000;
constexpr int kSplitRetryMs = 50;

// A new sequence for every run: two runs of one script must not draw the same random values.
QRandomGenerator seededFromClock()
{
    const auto ticks = quint64(std::chrono::system_clock::now().time_since_epoch().count()) ^
                       quint64(std::chrono::steady_clock::now().time_since_epoch().count());
    const quint32 seed[2] = {quint32(ticks), quint32(ticks >> 32)};
    return QRandomGenerator(seed, seed + 2);
}

} // namespace

RunData::RunData(RunEnvironment environment, QString scriptPath, RecordChoice records, bool deleteDataFile)
    : m_environment(std::move(environment)), m_scriptPath(std::move(scriptPath)), m_records(records),
      m_deleteDataFile(deleteDataFile), m_replacements(std::make_unique<Replacements>()),
      m_lock(std::make_unique<DataFileLock>()), m_random(seededFromClock())
{
    // A task consumes its share whole, and its file, made for it, goes once it is empty.
    if (m_environment.task.isSet()) {
        m_records = RecordChoice::eachRecordEmptying();
        m_deleteDataFile = true;
    }
}

RunData::~RunData() = default;

void RunData::LoadReplacements()
{
    const QString name = QStringLiteral("replace.txt");
    QStringList paths;
    // Nobody but an administrator can put a table beside a program installed for the whole system: there
    // the user's own table counts too, and first.
    const bool programFolderWritable =
        !m_environment.programFolder.isEmpty() && QFileInfo(m_environment.programFolder).isWritable();
    if (!programFolderWritable && !m_environment.userConfigFolder.isEmpty())
        paths.append(QDir(m_environment.userConfigFolder).filePath(name));
    if (!m_environment.programFolder.isEmpty())
        paths.append(QDir(m_environment.programFolder).filePath(name));
    QString unusable;
    *m_replacements = Replacements::fromFiles(paths, &unusable);
    if (unusable.isEmpty())
        return;
    // Values sent without the table the user put there would not be the ones meant.
    m_replacementsUnusable = true;
    fault(QStringLiteral("The replacement table cannot be used, so nothing is sent: %1").arg(unusable));
}

std::optional<RunData::Passes> RunData::PrepareData(const QStringList& scriptLines, int itemCount)
{
    m_itemCount = itemCount;
    if (m_replacementsUnusable)
        return std::nullopt;
    // Without a data-file line the script makes exactly one pass, whatever number of records was asked.
    if (scriptLines.size() < 2 || !ScriptLine::isDataFileLine(scriptLines.at(1))) {
        m_passCount = 1;
        return Passes{1, 2};
    }

    m_usesData = true;
    const ScriptLine::DataFileLine line = ScriptLine::parseDataFileLine(scriptLines.at(1));
    m_separator = line.separator;
    m_namedDataPath = line.path;
    m_dataPath = DataFileLocation::find(line.path, m_scriptPath, m_environment.dataFolder);
    m_dataFileMissing = m_dataPath.isEmpty();
    if (m_dataFileMissing)
        return std::nullopt;
    // Through a symbolic link the run reads and finishes the file it points to, so that the records sent
    // leave that file; the link itself is only deleted.
    if (const QFileInfo found(m_dataPath); found.isSymLink()) {
        const QString target = found.canonicalFilePath();
        m_dataFileMissing = target.isEmpty(); // a link to nothing: no data file
        if (m_dataFileMissing)
            return std::nullopt;
        m_linkPath = m_dataPath;
        m_dataPath = target;
    }
    // A check takes no lock and finishes no run that was cut short: it changes no file.
    if (!m_changesNothing && (consuming() ? !lockDataFile() : !finishAbandonedRun()))
        return std::nullopt;
    // That run had finished with deleting the file, or the link to it.
    if ((!TextFile::fileExists(m_dataPath) && !TextFile::isSpecialFile(m_dataPath)) ||
        (!m_linkPath.isEmpty() && !QFileInfo(m_linkPath).isSymLink()))
        return std::nullopt;

    // A last line without a line end may still be being written: a run that takes records out of the
    // file leaves it there.
    m_dataFile = std::make_unique<DataFile>(DataFile::read(m_dataPath, consuming()));
    // A file read only in part could hold records this run never saw: nothing is run on it.
    if (!m_dataFile->readComplete()) {
        fault(QStringLiteral("The data file cannot be read: %1: %2")
                  .arg(boundedText(m_dataPath), m_dataFile->readError()));
        return std::nullopt;
    }
    if (!m_dataFile->tail().isEmpty())
        note(QStringLiteral("The last line of the data file has no line end yet, so it is no record: it "
                            "stays in the file for the next run: %1")
                 .arg(m_dataPath));
    m_settled.assign(size_t(m_dataFile->recordCount()), false);
    if (consuming() && !startProgress())
        return std::nullopt;

    Passes passes;
    // Each record is used once: a request for more passes than there are records would send the last
    // one again, or empty ones that the site refuses, every time a schedule asks.
    const int records = int(qMin<qsizetype>(m_dataFile->recordCount(), std::numeric_limits<int>::max()));
    passes.passCount =
        m_records.kind() == RecordChoice::Kind::Consuming ? std::min(m_records.passes(), records) : records;
    passes.firstCommandLine = 3;
    m_passCount = passes.passCount;
    return passes;
}

RunData::Evaluation RunData::EvaluateValue(int pass, const QString& line)
{
    // A pass in flight has its record decoded already.
    const auto inFlight = inFlightPass(pass);
    const QString record = inFlight != m_inFlight.cend() ? inFlight->record : this->record(pass);
    Evaluation evaluation;
    // A value that cannot be computed (no "=", a column the record lacks) is empty.
    QString value = ScriptLine::valueText(line).value_or(QString());
    if (ScriptLine::hasComputedValue(line)) {
        if (value.contains(QLatin1String("randomnum"))) {
            value.remove(QLatin1Char('{'));
            value.remove(QLatin1Char('}'));
            value = randomValue(value);
        } else {
            value = columnValue(record, ScriptLine::valueColumn(line));
        }
        if (m_usesData && !isWellFormed(record)) {
            evaluation.refused = true;
            return evaluation;
        }
    }
    value.remove(QLatin1Char('"'));
    if (!m_replacements->isEmpty()) {
        if (const auto replacement = m_replacements->find(value))
            value = *replacement;
    }
    evaluation.value = value;
    return evaluation;
}

std::optional<int> RunData::startPass()
{
    if (m_nextPass >= m_passCount)
        return std::nullopt;
    const int pass = m_nextPass++;
    m_inFlight.push_back({pass, record(pass)});
    return pass;
}

bool RunData::EndPass(int pass, PassOutcome outcome)
{
    const auto inFlight = inFlightPass(pass);
    // Ended twice, its record would be logged twice.
    if (inFlight == m_inFlight.cend())
        return true;
    m_inFlight.erase(inFlight);
    return endPass(pass, outcome);
}

bool RunData::endPass(int pass, PassOutcome outcome)
{
    ++m_passesEnded;
    if (m_changesNothing)
        return true;
    const qsizetype index = recordIndex(pass);
    switch (outcome) {
    case PassOutcome::WentThrough:
        return settle(index);
    case PassOutcome::NotTried:
        return true;
    case PassOutcome::Refused:
    case PassOutcome::RefusedBySite:
    case PassOutcome::NotThrough:
        break;
    }
    // Without a data file there is no record to log; the error count says it.
    if (!m_usesData)
        return true;
    // The record's bytes as read, so the log shows it as the program that wrote it made it.
    QString why;
    const QString logged =
        ErrorLog::append(m_environment, m_dataFile ? m_dataFile->recordBytes(index) : QByteArrayView(), &why);
    if (logged.isEmpty()) {
        const qsizetype line = recordLine(pass);
        const QString message =
            line > 0 ? QStringLiteral("\"error.txt\" cannot be written (%1): the record on line %2 stays in "
                                      "the data file")
                           .arg(why)
                           .arg(line)
                     : QStringLiteral("\"error.txt\" cannot be written (%1)").arg(why);
        // The fault is said once; for the records after the first it is a line about that record.
        if (m_errorLogFailed)
            note(message);
        else
            fault(message);
        m_errorLogFailed = true;
        return true;
    }
    m_errorLogPath = logged;
    return settle(index);
}

bool RunData::settle(qsizetype index)
{
    if (!m_dataFile || index >= m_dataFile->recordCount() || m_settled[size_t(index)])
        return true;
    m_settled[size_t(index)] = true;
    m_anySettled = true;
    QString why;
    if (m_progress.addSettled(index, &why)) {
        m_unsynced.push_back(index);
        return true;
    }
    notNoted({index}, why);
    return false;
}

void RunData::whenNoted(std::function<void(bool keptUp)> done)
{
    if (m_unsynced.empty()) {
        done(true);
        return;
    }
    m_progress.whenSynced(
        [this, records = std::exchange(m_unsynced, {}), done = std::move(done)](const QString& failure) {
            if (!failure.isEmpty())
                notNoted(records, failure);
            done(failure.isEmpty());
        });
}

void RunData::notNoted(const std::vector<qsizetype>& records, const QString& why)
{
    QStringList lines;
    for (const qsizetype index : records) {
        m_unnoted.push_back(index);
        lines.append(QString::number(m_dataFile->lineNumber(index)));
    }
    // The lines first: a message is quoted cut to a readable length, and the path may be long.
    fault(QStringLiteral("The progress record cannot be written, so the run stops before the next record: "
                         "%1 %2 %3 done but not noted, so the next run sends %4 again unless this one "
                         "rewrites the data file: %5")
              .arg(records.size() == 1 ? QStringLiteral("the record on line")
                                       : QStringLiteral("the records on lines"),
                   lines.join(QLatin1String(", ")),
                   records.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                   records.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"), why));
}

std::vector<RunData::InFlight>::const_iterator RunData::inFlightPass(int pass) const
{
    return std::find_if(m_inFlight.cbegin(), m_inFlight.cend(),
                        [pass](const InFlight& started) { return started.pass == pass; });
}

qsizetype RunData::recordIndex(int pass) const
{
    // A single record serves every pass.
    return m_dataFile && m_dataFile->recordCount() >= 2 ? qsizetype(pass) : 0;
}

qsizetype RunData::recordLine(int pass) const
{
    return m_dataFile ? m_dataFile->lineNumber(recordIndex(pass)) : 0;
}

QString RunData::record(int pass) const
{
    return m_dataFile ? m_dataFile->record(recordIndex(pass)) : QString();
}

void RunData::FinishData(bool completed)
{
    if (!m_dataFile || !consuming())
        return;
    QString why;
    if (!completed && !m_anySettled) {
        if (!m_progress.remove(&why))
            note(QStringLiteral("The progress record cannot be removed: %1").arg(why));
        return;
    }
    const DataFileFinish::Result finished = DataFileFinish::finish(*m_dataFile, m_settled, m_records.count(),
                                                                   m_deleteDataFile, m_progress, m_linkPath);
    switch (finished.end) {
    case DataFileFinish::End::Failed: {
        // The progress record stays: the next run removes the settled records before anything else.
        if (m_unnoted.empty()) {
            fault(finished.message +
                  QStringLiteral(". It was left as it was; %1 notes the records that went through, "
                                 "and the next run of the script removes them first")
                      .arg(ProgressRecord::pathFor(m_dataPath)));
            return;
        }
        QStringList lines;
        for (const qsizetype index : m_unnoted)
            lines.append(QString::number(m_dataFile->lineNumber(index)));
        fault(finished.message +
              QStringLiteral(". It was left as it was; the next run of the script removes first the records "
                             "that went through, but for %1 %2, which it sends again")
                  .arg(m_unnoted.size() == 1 ? QStringLiteral("the record on line")
                                             : QStringLiteral("the records on lines"),
                       lines.join(QLatin1String(", "))));
        return;
    }
    case DataFileFinish::End::Untouched:
        fault(finished.message);
        break;
    case DataFileFinish::End::Done:
        break;
    }
    if (!m_progress.remove(&why))
        note(QStringLiteral("The progress record cannot be removed: %1").arg(why));
}

bool RunData::consuming() const
{
    return m_usesData && !m_changesNothing && (m_records != RecordChoice::eachRecord() || m_deleteDataFile);
}

void RunData::fault(const QString& message)
{
    m_faulted = true;
    if (m_report)
        m_report(Report::Fault, message);
}

void RunData::note(const QString& message) const
{
    if (m_report)
        m_report(Report::Note, message);
}

bool RunData::startProgress()
{
    // Checked before anything is sent: a run that could not take its records out of the file would
    // send them again the next time.
    QString why;
    if (!QFileInfo(m_dataPath).isWritable())
        why = QStringLiteral("the file is read-only");
    else if (m_progress.start(ProgressRecord::pathFor(m_dataPath), m_dataFile->bytes(), m_records.count(),
                              m_deleteDataFile, &why))
        return true;
    fault(QStringLiteral("The data file cannot be consumed as asked, so nothing was sent: %1: %2")
              .arg(boundedText(m_dataPath), why));
    return false;
}

bool RunData::lockDataFile()
{
    // Each name of a file has a lock of its own, and the first rewrite (a rename) splits the names into
    // two files: two runs through two names would each send every record.
    if (const int names = hardLinks(m_dataPath); names > 1) {
        fault(
            QStringLiteral("The data file cannot be consumed as asked, so nothing was sent: %1: it has %2 "
                           "names (hard links), and its records cannot be taken out under every name at once")
                .arg(m_dataPath)
                .arg(names));
        return false;
    }
    if (m_environment.task.isSet())
        return takeShare();
    // Before the progress record is looked at: a live run's record is no record of a crashed one.
    QString detail;
    switch (m_lock->tryLock(m_dataPath, &detail)) {
    case DataFileLock::Result::Taken:
        return recoverSplit() && applyPendingProgress() && gatherTaskFiles();
    case DataFileLock::Result::Held:
        // Not a fault of anything: the other run is consuming the file, and this one tries again later.
        note(QStringLiteral("The data file is being consumed by another run (%1), so nothing was sent: %2")
                 .arg(detail, m_dataPath));
        return false;
    case DataFileLock::Result::Failed:
        break;
    }
    fault(
        QStringLiteral("The data file cannot be consumed as asked, so nothing was sent: %1: its lock cannot "
                       "be made: %2")
            .arg(m_dataPath, detail));
    return false;
}

bool RunData::takeShare()
{
    const QString dataPath = m_dataPath;
    // Another task holds the lock only while it moves records, a plain run for as long as it consumes.
    DataFileLock dataLock;
    QString detail;
    DataFileLock::Result taken = dataLock.tryLock(dataPath, &detail);
    for (int waited = 0; taken == DataFileLock::Result::Held && waited < kSplitWaitMs;
         waited += kSplitRetryMs) {
        QThread::msleep(kSplitRetryMs);
        taken = dataLock.tryLock(dataPath, &detail);
    }
    if (taken == DataFileLock::Result::Held) {
        note(QStringLiteral("The data file is being consumed by another run (%1), so nothing was sent: %2")
                 .arg(detail, dataPath));
        return false;
    }
    if (taken == DataFileLock::Result::Failed) {
        fault(QStringLiteral("The data file cannot be consumed as asked, so nothing was sent: %1: its lock "
                             "cannot be made: %2")
                  .arg(dataPath, detail));
        return false;
    }
    // The files of an earlier job of another number of tasks are dealt again, to this job's tasks.
    if (!recoverSplit() || !applyPendingProgress() || !gatherTaskFiles(m_environment.task.count))
        return false;
    const DataFileShards::Result dealt = DataFileShards::deal(dataPath, m_environment.task.count);
    if (!dealt.ok) {
        fault(dealt.message + QStringLiteral(". Nothing was sent"));
        return false;
    }
    if (!dealt.message.isEmpty())
        note(dealt.message);

    // Taken while the data file's lock is held: no other task can hold it for a move just now.
    m_splitPath = dataPath;
    m_dataPath = DataFileShards::taskFilePath(dataPath, m_environment.task);
    m_namedDataPath = m_dataPath;
    m_linkPath.clear();
    switch (m_lock->tryLock(m_dataPath, &detail)) {
    case DataFileLock::Result::Taken:
        break;
    case DataFileLock::Result::Held:
        note(QStringLiteral("Task %1 is running already (%2), so nothing was sent: %3")
                 .arg(m_environment.task.label(), detail, m_dataPath));
        return false;
    case DataFileLock::Result::Failed:
        fault(QStringLiteral("The task file cannot be consumed, so nothing was sent: %1").arg(detail));
        return false;
    }
    if (!applyPendingProgress())
        return false;
    // A task given nothing has an empty file, which its run finishes by deleting it.
    QString why;
    if (!TextFile::fileExists(m_dataPath) && !DurableFile::append(m_dataPath, {}, &why)) {
        fault(
            QStringLiteral("The task file cannot be made, so nothing was sent: %1: %2").arg(m_dataPath, why));
        return false;
    }
    return true;
}

bool RunData::recoverSplit()
{
    const DataFileShards::Result recovered = DataFileShards::recover(m_dataPath);
    if (!recovered.ok) {
        fault(recovered.message + QStringLiteral(". Nothing was sent"));
        return false;
    }
    if (!recovered.message.isEmpty())
        note(recovered.message);
    return true;
}

bool RunData::gatherTaskFiles(int skippedCount)
{
    // A task that never started again left its share beside the data file: a plain run sends it.
    for (const QString& taskFile : DataFileShards::taskFiles(m_dataPath)) {
        if (skippedCount > 0 && taskFile.section(QLatin1String("-of-"), -1).toInt() == skippedCount)
            continue;
        DataFileLock taskLock;
        QString detail;
        if (taskLock.tryLock(taskFile, &detail) != DataFileLock::Result::Taken) {
            note(QStringLiteral(
                     "A task is consuming its share of the data file (%1); its records stay there: %2")
                     .arg(detail, taskFile));
            continue;
        }
        const PendingProgress::Result pending = PendingProgress::apply(taskFile);
        DataFileShards::Result gathered{pending.end != PendingProgress::End::Failed, pending.message};
        if (gathered.ok && TextFile::fileExists(taskFile))
            gathered = DataFileShards::gather(m_dataPath, taskFile);
        if (!gathered.ok) {
            fault(gathered.message + QStringLiteral(". Nothing was sent"));
            return false;
        }
        note(QStringLiteral(
                 "The records of a task that did not finish its share went back to the data file: %1")
                 .arg(taskFile));
    }
    return true;
}

bool RunData::finishAbandonedRun()
{
    // A run that only reads takes no lock; it finishes what a crashed run left only when no run is
    // consuming the file, and lets go at once.
    if (!QFileInfo::exists(ProgressRecord::pathFor(m_dataPath)) &&
        !QFileInfo::exists(DataFileShards::movePath(m_dataPath)))
        return true;
    DataFileLock briefly;
    QString detail;
    if (briefly.tryLock(m_dataPath, &detail) != DataFileLock::Result::Taken)
        return true;
    return recoverSplit() && applyPendingProgress();
}

bool RunData::recordsWaiting() const
{
    // Read without the lock: only a hint whether to come back, which the next share settles under it.
    return !m_splitPath.isEmpty() && DataFile::read(m_splitPath, true).recordCount() > 0;
}

bool RunData::applyPendingProgress()
{
    const PendingProgress::Result pending = PendingProgress::apply(m_dataPath, m_linkPath);
    if (pending.end == PendingProgress::End::Failed) {
        fault(pending.message);
        return false;
    }
    if (!pending.message.isEmpty())
        note(pending.message);
    return true;
}

int RunData::recordValueCount(int pass) const
{
    // A record cut at n separators holds n values; what follows the last one is no value.
    return int(qMax<qsizetype>(0, ScriptLine::recordFields(record(pass), m_separator).size() - 1));
}

bool RunData::isWellFormed(const QString& record) const
{
    return ScriptLine::recordFields(record, m_separator).size() == qsizetype(m_itemCount) + 1;
}

QString RunData::randomValue(const QString& function)
{
    // The maximum stands after the first "->", up to a second one.
    const QStringList pieces = function.split(QLatin1String("->"));
    const std::optional<int> maximum = pieces.size() > 1 ? toWholeNumber(pieces.at(1)) : std::nullopt;
    if (!maximum)
        return QStringLiteral("0");
    const double drawn = std::floor(m_random.generateDouble() * double(*maximum));
    return QString::number(qint64(drawn));
}

QString RunData::columnValue(const QString& record, std::optional<int> column) const
{
    if (!column)
        return {};
    const QStringList fields = ScriptLine::recordFields(record, m_separator);
    return *column >= 0 && *column < fields.size() ? fields.at(*column) : QString();
}
