/*
 * Records finished passes and runs as JSON lines, one object per line, and reads them back.
 * passEnded and runEnded turn a report into an object; write adds the task, picks the file and
 * appends. The file is either fixed or one per day in a folder, and an empty m_file means the
 * per-day kind. Failures to write end up in m_problem instead of stopping the caller. Pictures are
 * saved beside the journal file, so savePicture goes before the passEnded that names the picture.
 * Old pictures are pruned after a save, old day files by the first write of a day.
 */
#include "execution/journal/RunJournal.h"

#include "core/BoundedText.h"
#include "core/Clock.h"
#include "core/PrivateFiles.h"
#include "execution/run/RunReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

using namespace JournalField;

// Decides which files removeOldDays may count and delete: "YYYY-MM-DD.jsonl" and
// "YYYY-MM-DD.task-2-of-8.jsonl" match, while "notes.jsonl" in the same folder is left alone.
const QRegularExpression
    kDayFileName(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(\\.task-\\d+-of-\\d+)?\\.jsonl$"));
// Has to stay in step with the name built in savePicture: a picture that does not match is never
// pruned, and other PNG files in the folder are spared because they do not match.
const QRegularExpression kPictureName(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}-\\d{3}_.*\\.png$"));

QString timeText(const QDateTime& time)
{
    // Qt writes no offset for a plain local time, so the time is first turned into one with a
    // fixed offset. 09:30 in a zone two hours ahead of UTC then ends in "09:30:00.000+02:00" and
    // stays unambiguous when read elsewhere.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Ties the lines of a run together: passEnded gives runStart and runEnded gives start, and the ids
// match when both hold the same moment. The process id keeps apart runs that two processes start
// in the same millisecond.
QString runId(const QDateTime& runStart)
{
    return QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(runStart.toMSecsSinceEpoch());
}

QString outcomeWords(PassOutcome outcome)
{
    // These words are stored in the journal, so changing one leaves the old wording in files
    // already written. With no default branch, a compiler can warn when a new outcome has no words
    // here.
    switch (outcome) {
    case PassOutcome::WentThrough:
        return QStringLiteral("went through");
    case PassOutcome::Refused:
        return QStringLiteral("refused");
    case PassOutcome::RefusedBySite:
        return QStringLiteral("refused by the site");
    case PassOutcome::NotThrough:
        return QStringLiteral("did not go through");
    case PassOutcome::NotTried:
        return QStringLiteral("not tried");
    }
    return {};
}

QString outcomeWords(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed:
        return QStringLiteral("completed");
    case RunOutcome::EndedEarly:
        return QStringLiteral("ended early");
    case RunOutcome::Stopped:
        return QStringLiteral("stopped");
    case RunOutcome::Busy:
        return QStringLiteral("refused: another run was in progress");
    case RunOutcome::GaveUp:
        return QStringLiteral("gave up");
    }
    return {};
}

QString startWords(RunStart start)
{
    switch (start) {
    case RunStart::Button:
        return QStringLiteral("button");
    case RunStart::IntervalEntry:
        return QStringLiteral("interval entry");
    case RunStart::HotFolder:
        return QStringLiteral("hot folder");
    case RunStart::QuillanRun:
        return QStringLiteral("quillan-run");
    case RunStart::Service:
        return QStringLiteral("service");
    }
    return {};
}

// A file name's share of a script's name: letters, digits, '-' and '.', at most 40 of them.
QString namePart(const QString& scriptPath)
{
    // "my form.js" becomes "my_form". Since '%' is replaced too, the result cannot be taken for a
    // place marker by the arg() calls in savePicture.
    QString part = QFileInfo(scriptPath).completeBaseName();
    for (QChar& c : part) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return part.left(40);
}

} // namespace

// A named file wins over the user data folder. With neither there is no journal and the result is
// null, so the caller has to check it.
std::unique_ptr<RunJournal> RunJournal::open(const QString& userDataFolder, const QString& journalFile,
                                             const Clock& clock)
{
    if (!journalFile.isEmpty())
        return std::make_unique<RunJournal>(QString(), journalFile, clock);
    if (userDataFolder.isEmpty())
        return nullptr;
    return std::make_unique<RunJournal>(dayFolder(userDataFolder), QString(), clock);
}

QString RunJournal::dayFolder(const QString& userDataFolder)
{
    return QDir(userDataFolder).filePath(QStringLiteral("journal"));
}

QString RunJournal::dayFile(const QString& folder, const QDate& day)
{
    return QDir(folder).filePath(day.toString(Qt::ISODate) + QStringLiteral(".jsonl"));
}

RunJournal::RunJournal(QString folder, QString file, const Clock& clock)
    : m_folder(std::move(folder)), m_file(std::move(file)), m_clock(clock)
{
    // Made absolute once, so that a later change of the working directory does not send lines and
    // pictures elsewhere. An empty name stays empty, since that is what selects day files.
    if (!m_file.isEmpty())
        m_file = QFileInfo(m_file).absoluteFilePath();
}

void RunJournal::setTask(const ShardTask& task)
{
    // A fixed file takes the task's name here, a day file in fileOf, where the day is known. Call
    // this before the first line is written: lines written earlier stay in the file of the former
    // name, without the task.
    if (!m_file.isEmpty())
        m_file = task.inName(m_file);
    m_task = task;
}

QString RunJournal::fileOf(const QDate& day) const
{
    return m_file.isEmpty() ? m_task.inName(dayFile(m_folder, day)) : m_file;
}

QString RunJournal::currentFile() const
{
    return fileOf(m_clock.now().date());
}

QString RunJournal::pictureFolder() const
{
    return m_file.isEmpty() ? m_folder : QFileInfo(m_file).absolutePath();
}

void RunJournal::passEnded(const PassReport& report)
{
    QJsonObject line{{Kind, QStringLiteral("pass")},
                     {Run, runId(report.runStart)},
                     {JournalField::Script, report.script},
                     {Start, timeText(report.start)},
                     {DurationMs, report.durationMs},
                     {Pass, report.pass},
                     {Passes, report.passCount},
                     {Outcome, outcomeWords(report.outcome)},
                     {Address, boundedText(report.address)},
                     {FormLeft, report.formLeft},
                     {EarlierFormLeft, report.earlierFormLeft}};
    // A pass without a data file gets no record keys at all, so a reader has to expect them to be
    // missing.
    if (!report.dataFile.isEmpty()) {
        line.insert(DataFile, report.dataFile);
        line.insert(DataLine, report.dataLine);
        line.insert(Record, report.record);
        if (report.outcome == PassOutcome::Refused) {
            line.insert(RecordFields, report.recordFields);
            line.insert(FieldsNeeded, report.fieldsNeeded);
        }
    }
    if (report.failed()) {
        line.insert(Reason, boundedText(report.reason, ShownMessageChars));
        line.insert(ScriptLine, report.scriptLine);
    }
    // The name alone is enough because pictureFolder is the folder of the journal file: both can
    // be moved together and still be matched.
    if (!report.picture.isEmpty())
        line.insert(Picture, QFileInfo(report.picture).fileName());
    write(line);
}

void RunJournal::runEnded(const RunReport& report)
{
    QStringList faults;
    for (const QString& fault : report.faults)
        faults.append(boundedText(fault, ShownMessageChars));
    write(QJsonObject{{Kind, QStringLiteral("run")},
                      {Run, runId(report.start)},
                      {JournalField::Script, report.script},
                      {StartedBy, startWords(report.startedBy)},
                      {ByService, report.byService},
                      {Start, timeText(report.start)},
                      {End, timeText(report.end)},
                      {Outcome, outcomeWords(report.outcome)},
                      {Passes, report.passes},
                      {Sent, report.sent},
                      {Refused, report.refused},
                      {NotThrough, report.notThrough},
                      {Faults, QJsonArray::fromStringList(faults)},
                      {ErrorFile, report.errorFile}});
}

void RunJournal::write(QJsonObject line)
{
    if (m_task.isSet())
        line.insert(Task, m_task.label());
    // The clock is read once, so that the file and the cleaning below go by the same day. The day
    // is that of writing, not of the run's start: a pass begun at 23:59:58 and written at 00:00:03
    // goes into the new day's file.
    const QDateTime now = m_clock.now();
    const QString file = fileOf(now.date());
    // A journal that cannot be written must not hold up a run: what it would say is lost, and the run
    // says so.
    QString why;
    if (!makeFolderOf(file, &why))
        m_problem = why;
    else if (!appendLine(file, QJsonDocument(line).toJson(QJsonDocument::Compact), &why))
        m_problem = QStringLiteral("%1: %2").arg(file, why);
    // Day files are cleaned at the first write and again when the date changes. A fixed file was
    // named by the caller, so nothing around it is removed.
    if (m_file.isEmpty() && m_cleanedOn != now.date())
        removeOldDays(now);
}

bool RunJournal::makeFolderOf(const QString& file, QString* why)
{
    // The reason is stored without a check, so `why` must not be null here, nor in canWrite, which
    // passes it on.
    if (PrivateFiles::makeFolder(QFileInfo(file).absolutePath()))
        return true;
    *why = QStringLiteral("%1: its folder cannot be made").arg(file);
    return false;
}

bool RunJournal::canWrite(QString* why)
{
    const QString path = currentFile();
    if (!makeFolderOf(path, why))
        return false;
    // Opening to append tests the real permissions without touching existing lines, but it creates
    // the file if there is none yet.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, PrivateFiles::FileMode)) {
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool RunJournal::appendLine(const QString& path, QByteArray line, QString* why)
{
    QFile file(path);
    const auto failed = [&file, why] {
        if (why)
            *why = file.errorString();
        return false;
    };
    // Reading is needed to look at the last byte, and appending keeps the write at the end
    // wherever that look left the position. Unbuffered, the line is handed to the system directly
    // instead of in pieces from QFile's buffer.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, PrivateFiles::FileMode))
        return failed();
    // A line that a crash cut off is ended first, so that it spoils only itself.
    const qint64 size = file.size();
    char last = '\n';
    // An empty file has no last byte to read; `last` then keeps its line break and nothing is put
    // in front of the line.
    if (size > 0 && (!file.seek(size - 1) || file.read(&last, 1) != 1))
        return failed();
    if (last != '\n')
        line.prepend('\n');
    line.append('\n');
    // One write at the end of the file (the file is opened to append): lines of runs in other
    // processes go between whole lines, never into one.
    return file.write(line) == line.size() || failed();
}

QList<QJsonObject> RunJournal::read(const QString& path)
{
    QFile file(path);
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // A file that cannot be opened gives an empty list, just like an empty one. Lines that do not
    // parse or are not objects are skipped, so one cut-off line does not hide those after it.
    const QByteArray bytes = file.readAll();
    qsizetype from = 0;
    // Only lines that end in a line break are whole: the rest may be a line still being written.
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; from = end + 1, end = bytes.indexOf('\n', from)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(from, end - from), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            lines.append(document.object());
    }
    return lines;
}

// Returns the path of the saved picture, or an empty string on failure, which passEnded takes as
// no picture.
QString RunJournal::savePicture(const QByteArray& png, const PassReport& report)
{
    const QString folder = pictureFolder();
    if (!PrivateFiles::makeFolder(folder))
        return {};
    // Named by the end of the pass: a start at 09:30:00.250 and 1500 ms give "093001-750". With
    // the time in front, sorting by name is sorting by age, which keepNewestPictures relies on.
    const QString base =
        QStringLiteral("%1_%2_line%3")
            .arg(report.start.addMSecs(report.durationMs).toString(QStringLiteral("yyyy-MM-dd_HHmmss-zzz")),
                 namePart(report.script))
            .arg(report.dataLine) +
        (m_task.isSet() ? m_task.nameSuffix() : QString());
    QString path = QDir(folder).filePath(base + QStringLiteral(".png"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(base).arg(n));
    QFile file(path);
    // NewOnly makes the open fail if another process took the name after the check above, instead
    // of overwriting its picture.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, PrivateFiles::FileMode) ||
        file.write(png) != png.size()) {
        // Open means that this call created the file, so a half-written picture is removed. If the
        // open failed, a file of that name may belong to someone else and stays.
        if (file.isOpen())
            file.remove();
        return {};
    }
    file.close();
    keepNewestPictures();
    return path;
}

void RunJournal::keepNewestPictures()
{
    QDir folder(pictureFolder());
    QStringList pictures = folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Filtered before counting, so that other images neither use up places nor get deleted.
    pictures.removeIf([](const QString& name) { return !kPictureName.match(name).hasMatch(); });
    // Named by time first: the oldest come first.
    for (qsizetype i = 0; i + KeptPictures < pictures.size(); ++i)
        folder.remove(pictures.at(i));
}

void RunJournal::removeOldDays(const QDateTime& now)
{
    // Set before the work, so a removal that fails is not tried again with every line, but on the
    // next day at the earliest.
    m_cleanedOn = now.date();
    QDir folder(m_folder);
    const QString current = fileOf(now.date());
    const QDate oldestKept = now.date().addDays(-KeptDays);
    qsizetype held = 0;
    QFileInfoList old;
    for (const QFileInfo& day : folder.entryInfoList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        if (!kDayFileName.match(day.fileName()).hasMatch())
            continue;
        // Counts the current file and recent ones too, and each task's file by itself, because the
        // limit below is on all matching files.
        ++held;
        // By when it was last written: a day named by a clock that was wrong is as old as its lines.
        if (day.absoluteFilePath() != QFileInfo(current).absoluteFilePath() &&
            day.lastModified().date() < oldestKept)
            old.append(day);
    }
    // A clock set ahead makes every day look old: the journal still keeps KeptDays of them, the oldest
    // going first.
    std::sort(old.begin(), old.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    // With KeptDays + 2 files held and five of them old, the two oldest go. With fewer than
    // KeptDays held the number is negative and the loop does not run.
    const qsizetype removable = std::min(old.size(), held - KeptDays);
    for (qsizetype index = 0; index < removable; ++index)
        folder.remove(old.at(index).fileName());
}
