#pragma once

#include "execution/records/PassOutcome.h"
#include "execution/records/ProgressRecord.h"
#include "execution/records/RecordChoice.h"
#include "execution/records/RunEnvironment.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataFile;
class DataFileLock;
class Replacements;

/// The data side of one run: replacement table, data file and its records, values of field lines,
/// refused records and what becomes of the data file at the end. Lives for one run.
///
/// Every record is accounted for: a record whose pass went through, or that was logged to "error.txt",
/// is settled; a run that consumes its data file (any RecordChoice but each record, or the file
/// deleted) removes exactly the settled records at the end and keeps every other one byte for byte.
/// Such a run keeps a progress record beside the data file (ProgressRecord), and a run that finds one
/// left by a run cut short finishes that run's data file first. A consuming run holds the data file's
/// lock (DataFileLock) for the whole run: a second one on the same file sends nothing.
///
/// A run that is a task of a split data file (RunEnvironment::task) consumes the task's own file beside
/// it instead, after dealing the data file's records out to the tasks (DataFileShards); a plain run
/// takes back the records of the task files that no task is consuming.
///
/// Passes take their records in data-file order, by pass number: pass n has record n, or, in a file of
/// one record, that record. Several passes can be in flight at once (startPass), each evaluated against
/// its own record and ended in whatever order its page finishes; each record is settled by its own
/// number, so a crash with K passes in flight sends at most those K again.
class RunData
{
public:
    /// `scriptPath` is the script's full path (its folder is where a relative data file is looked for
    /// second); `records` and `deleteDataFile` as the run was asked.
    RunData(RunEnvironment environment, QString scriptPath, RecordChoice records, bool deleteDataFile);
    ~RunData();
    RunData(const RunData&) = delete;
    RunData& operator=(const RunData&) = delete;

    /// What a message of the data side is.
    enum class Report {
        Note,  ///< about one record, or something done that asks nothing of anyone
        Fault, ///< the data file, its progress record or "error.txt" failed: each said once per run
    };
    /// Receives what goes wrong with the data file, its progress record and "error.txt", one message
    /// a call; may be empty.
    void setReporter(std::function<void(Report, const QString&)> report) { m_report = std::move(report); }

    /// Reads "replace.txt" from the program's folder and, when that folder cannot be written, from the
    /// per-user configuration folder as well. A table that is no regular file, or too large, is a
    /// fault: the run then ends before the passes (PrepareData gives nothing).
    void LoadReplacements();

    /// For a check that must change no file: PrepareData then leaves a progress record of a run cut
    /// short alone (the records as the file holds them are read), and nothing is ever consumed.
    void setChangesNothing() { m_changesNothing = true; }

    struct Passes
    {
        int passCount = 1;
        int firstCommandLine = 2; ///< 1-based number of the first command line
    };
    /// Handles line 2 of the script. Nothing when the run must end: a data file named but not found
    /// (dataFileMissing(), left for whoever started the run to say), one that another run is consuming (a
    /// note), or one that cannot be read, cannot be consumed as asked, or whose earlier run cannot be
    /// finished (a fault, reported).
    std::optional<Passes> PrepareData(const QStringList& scriptLines, int itemCount);

    struct Evaluation
    {
        bool refused = false; ///< the current record is malformed: the pass ends
        QString value;
    };
    /// The value of a field line whose type is not "submit" for `pass` (from 0), against its own record;
    /// a pass not handed out yet reads its record as well, for a check that sends nothing.
    Evaluation EvaluateValue(int pass, const QString& line);

    /// Hands out the next pass (numbered from 0) while earlier ones may still be in flight; nothing
    /// once every pass PrepareData counted was handed out.
    std::optional<int> startPass();
    /// How a pass from startPass ended, in any order; a pass not in flight is ignored. A refused record,
    /// or one that did not go through, is appended to "error.txt". Returns false when the progress record
    /// could not keep up: the run must send no more.
    bool EndPass(int pass, PassOutcome outcome);
    /// `done` hears once the progress lines of the records settled so far are on the disk (true), or
    /// could not be put there (false, reported: the run must send no more); at once when there are none.
    /// A page takes its next record only then, so that a crash sends again at most one record a page.
    void whenNoted(std::function<void(bool keptUp)> done);
    /// Rewrites, empties or deletes the data file as the run was asked, for the settled records; no
    /// file without data line. A run cut short (`completed` false) that settled nothing
    /// leaves the file untouched.
    void FinishData(bool completed = true);

    bool usesData() const { return m_usesData; }
    /// The data file itself, a symbolic link's target.
    QString dataPath() const { return m_dataPath; }
    /// PrepareData found no data file where the script's data-file line points: nothing was sent.
    bool dataFileMissing() const { return m_dataFileMissing; }
    /// The path as the script's data-file line names it; empty without that line.
    QString namedDataPath() const { return m_namedDataPath; }
    /// Where "error.txt" took the records of this run that failed; empty when it took none.
    QString errorLogPath() const { return m_errorLogPath; }
    /// The line in the data file (from 1) of the record of `pass`; 0 when there is none.
    qsizetype recordLine(int pass) const;
    /// The values of the record of `pass`, each followed by the separator: a well-formed record holds
    /// one for each value line of the script.
    int recordValueCount(int pass) const;
    QString record(int pass) const;
    /// What separates the values of a record.
    const QString& separator() const { return m_separator; }
    /// Passes ended so far, in whatever order, and those handed out and not yet ended.
    int passesEnded() const { return m_passesEnded; }
    int passesInFlight() const { return int(m_inFlight.size()); }
    /// The value lines of the script, as PrepareData counted them.
    int itemCount() const { return m_itemCount; }
    /// A task of a split data file: the data file holds records now, which the task's next run shares out.
    bool recordsWaiting() const;
    /// Something went wrong with the data file, its progress record or "error.txt" (it was reported).
    bool faulted() const { return m_faulted; }

private:
    bool consuming() const;
    void fault(const QString& message);
    void note(const QString& message) const;
    bool lockDataFile();
    bool finishAbandonedRun();
    /// A task's start: under the data file's lock, the records are dealt to the tasks' files, and the
    /// task's own file becomes the run's data file, locked.
    bool takeShare();
    bool recoverSplit();
    /// Takes back into the data file the records of task files that no task is consuming, but those of
    /// jobs of `skippedCount` tasks.
    bool gatherTaskFiles(int skippedCount = 0);
    bool applyPendingProgress();
    bool startProgress();
    bool endPass(int pass, PassOutcome outcome);
    bool settle(qsizetype index);
    /// Reports settled records whose progress lines did not reach the disk.
    void notNoted(const std::vector<qsizetype>& records, const QString& why);
    qsizetype recordIndex(int pass) const;
    bool isWellFormed(const QString& record) const;
    QString randomValue(const QString& function);
    QString columnValue(const QString& record, std::optional<int> column) const;

    RunEnvironment m_environment;
    QString m_scriptPath;
    RecordChoice m_records;
    bool m_deleteDataFile;
    std::unique_ptr<Replacements> m_replacements;
    bool m_replacementsUnusable = false;
    std::unique_ptr<DataFileLock> m_lock; ///< held until the run is over
    std::unique_ptr<DataFile> m_dataFile;
    bool m_usesData = false;
    QString m_dataPath;
    QString m_namedDataPath;
    bool m_dataFileMissing = false;
    QString m_errorLogPath;
    QString m_linkPath;  ///< the symbolic link the data file was found through; empty when none
    QString m_splitPath; ///< the data file that a task takes its share of; empty for other runs
    QString m_separator;
    int m_itemCount = 0;
    int m_passCount = 0;
    struct InFlight
    {
        int pass;
        QString record; ///< decoded once, for every value of the pass
    };
    std::vector<InFlight> m_inFlight; ///< passes from startPass not yet ended
    std::vector<InFlight>::const_iterator inFlightPass(int pass) const;
    int m_nextPass = 0;
    int m_passesEnded = 0;
    QRandomGenerator m_random;
    std::vector<bool> m_settled;       ///< per record of the data file
    std::vector<qsizetype> m_unnoted;  ///< settled records whose progress line could not be written
    std::vector<qsizetype> m_unsynced; ///< settled records whose lines no whenNoted() waits for yet
    bool m_anySettled = false;
    ProgressRecord m_progress;
    std::function<void(Report, const QString&)> m_report;
    bool m_faulted = false;
    bool m_errorLogFailed = false;
    bool m_changesNothing = false;
};
