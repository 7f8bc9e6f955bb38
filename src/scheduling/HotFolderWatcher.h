#pragma once

#include "scheduling/FileStability.h"
#include "scheduling/HotFolderEntry.h"
#include "scheduling/RunBackOff.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <optional>

class Clock;
class RunGate;

/// Runs the script files that lie in the hot folders: at each tick, each folder in list order and in
/// it each "*.qls" file in name order, asking the runner to delete the script's data file afterwards.
/// The end of each run hands over the next script of the tick, so a tick's sweep through the folders
/// lasts as long as its runs.
///
/// A tick that comes while a run is in progress, or while the sweep of an earlier tick lasts, is
/// skipped; the next one sees the same files. A script is handed over only once it and its data file
/// have stayed unchanged between two ticks, so that nothing is run (and deleted) while another program
/// is still writing it. A script whose run gave up (its site is broken) is held back for a while
/// (RunBackOff), so that the site does not drain its data file into "error.txt" a few records at every
/// tick. A script whose data file is not there is not handed over at all; a script without a data-file
/// line runs at every tick.
class HotFolderWatcher : public QObject
{
    Q_OBJECT
public:
    /// The period of the timer `hot` that ticks the watcher.
    static constexpr std::chrono::milliseconds TickPeriod{10000};
    /// How long a script and its data file must stay unchanged before they are run: half the timer's
    /// period, so that two ticks in quick succession do not count as a quiet spell.
    static constexpr std::chrono::milliseconds QuietTime = TickPeriod / 2;

    /// `dataFolder`: where the runs look up a relative data-file path first (RunEnvironment::dataFolder).
    HotFolderWatcher(RunGate& gate, const Clock& clock,
                     const QString& dataFolder = RunEnvironment::CurrentFolder, QObject* parent = nullptr);

    const QList<HotFolderEntry>& folders() const { return m_folders; }
    void setFolders(const QList<HotFolderEntry>& folders);
    void append(const HotFolderEntry& folder);
    void remove(int slot);
    void clear();

    /// One tick of the hot-folder timer.
    void tick();
    /// Ends for good: a tick's sweep in progress starts no further run.
    void stop();
    /// A tick's sweep through the folders is in progress: one of its runs, or the next one, is due.
    bool isSweeping() const { return m_sweep.has_value(); }

private:
    /// Where a tick's sweep stands.
    struct Sweep
    {
        QList<HotFolderEntry> folders; ///< as they were at the tick: the list may change during a run
        int folder = -1;
        QStringList names; ///< the script files of that folder, listed when the sweep got there
        int name = 0;
        QSet<QString> seen;
        QString running; ///< the script whose run is in progress
    };

    /// Hands over the sweep's next script that is ready, or ends the sweep when there is none.
    void sweepOn();
    void runEnded(const RunResult& result);
    bool contains(int slot) const;

    RunGate& m_gate;
    QString m_dataFolder;
    FileStability m_stability;
    RunBackOff m_backOff;
    QList<HotFolderEntry> m_folders;
    std::optional<Sweep> m_sweep;
    bool m_stopped = false;
};
