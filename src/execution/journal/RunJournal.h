#pragma once

#include "execution/records/ShardTask.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class Clock;
struct PassReport;
struct RunReport;

/// The names in a journal line, for those who write it and those who read it.
namespace JournalField {
constexpr char Kind[] = "kind"; ///< "pass" or "run"
constexpr char Run[] = "run";   ///< ties passes to their run: the process and the run's start
constexpr char Script[] = "script";
constexpr char Start[] = "start"; ///< ISO 8601 with the offset from UTC
constexpr char End[] = "end";
constexpr char DurationMs[] = "durationMs";
constexpr char Pass[] = "pass";
constexpr char Passes[] = "passes";
constexpr char DataFile[] = "dataFile";
constexpr char DataLine[] = "dataLine";
constexpr char Record[] = "record";
constexpr char RecordFields[] = "recordFields"; ///< of a refused record: the values it holds
constexpr char FieldsNeeded[] = "fieldsNeeded"; ///< of a refused record: the script's value lines
constexpr char Outcome[] = "outcome";
constexpr char Reason[] = "reason";
constexpr char ScriptLine[] = "scriptLine";
constexpr char Address[] = "address";
constexpr char FormLeft[] = "formLeft"; ///< the form of the deciding submit step
constexpr char EarlierFormLeft[] = "earlierFormLeft";
constexpr char Picture[] = "picture"; ///< a file name beside the journal
constexpr char StartedBy[] = "startedBy";
constexpr char ByService[] = "byService"; ///< true when quillan-service started the run; older lines lack it
constexpr char ErrorFile[] = "errorFile"; ///< the "error.txt" the run appended records to; empty: none
constexpr char Sent[] = "sent";
constexpr char Refused[] = "refused";
constexpr char NotThrough[] = "notThrough";
constexpr char Faults[] = "faults";
constexpr char Task[] = "task"; ///< "I/N": the run was task I of N of a split data file; absent otherwise
} // namespace JournalField

/// What each run did, kept for whoever asks afterwards: one line of JSON per pass and one per run, in a
/// journal file, and beside it a picture (PNG) of the page where each failed pass failed.
///
/// The records go in as the data file holds them; addresses and reasons, which may quote a script line
/// of any length, are cut to a readable length. By default there is one file a day,
/// "journal/YYYY-MM-DD.jsonl" in the per-user data folder, named by the clock's date; days older than
/// KeptDays go, and only the newest KeptPictures pictures stay.
///
/// A day's age is that of its file as the file system shows it (when it was last written), not its
/// name, and a journal never goes below KeptDays days: a clock set weeks ahead for one run takes at most
/// the days beyond those, and never the file being written. Every line is written whole by one write at the
/// end of the file, without waiting for the disk: a crash can lose a line or leave the last one cut off,
/// which the next writer ends with a line break and every reader skips, so that it spoils nothing else.
class RunJournal
{
public:
    static constexpr int KeptDays = 30;
    static constexpr int KeptPictures = 1000;

    /// The journal in `journalFile`, or, when that is empty, in the day files of `userDataFolder`; null
    /// when neither is known.
    static std::unique_ptr<RunJournal> open(const QString& userDataFolder, const QString& journalFile,
                                            const Clock& clock);
    /// The folder of the day files in the per-user data folder.
    static QString dayFolder(const QString& userDataFolder);
    /// The day file of `day` in `folder`.
    static QString dayFile(const QString& folder, const QDate& day);

    /// Writes into `file`, or, when that is empty, into one file a day in `folder`; `clock` says which
    /// day it is.
    RunJournal(QString folder, QString file, const Clock& clock);

    /// The journal of a task of a split data file: every line says the task, and the day files and
    /// pictures carry it in their names ("YYYY-MM-DD.task-I-of-N.jsonl"), as does a journal file named
    /// for the run, so that no two machines append to one file.
    void setTask(const ShardTask& task);

    /// The file that lines go to now.
    QString currentFile() const;
    /// Where the pictures go: beside the journal.
    QString pictureFolder() const;

    /// Whether lines can be added now: makes the folder and opens the file; `why` says what failed.
    bool canWrite(QString* why);
    /// What kept the last lines out of the journal since the last call; empty when they all went in.
    QString takeProblem() { return std::exchange(m_problem, QString()); }

    void passEnded(const PassReport& report);
    void runEnded(const RunReport& report);
    /// Saves the picture of a failed pass (a PNG file's bytes) beside the journal, named by time, script
    /// and data-file line; returns its path, or empty text when it could not be saved.
    QString savePicture(const QByteArray& png, const PassReport& report);

    /// Appends one line (a line break is added) as one write, first ending a line left cut off.
    static bool appendLine(const QString& path, QByteArray line, QString* why = nullptr);
    /// The lines of a journal file that are whole JSON objects, in file order; a line cut off or
    /// spoilt is skipped.
    static QList<QJsonObject> read(const QString& path);

private:
    void write(QJsonObject line);
    /// Makes the folder that `file` goes into; false, and `why` names the file, when it cannot be made.
    static bool makeFolderOf(const QString& file, QString* why);
    void removeOldDays(const QDateTime& now);
    QString fileOf(const QDate& day) const;
    void keepNewestPictures();

    QString m_folder;
    QString m_file;
    const Clock& m_clock;
    ShardTask m_task;
    QDate m_cleanedOn; ///< the day on which old days were last removed
    QString m_problem;
};
