#pragma once

#include "scheduling/FileStability.h"
#include "scheduling/HotFolderEntry.h"
#include "scheduling/RunBackOff.h"

#include <QList>

#include <chrono>

class Clock;
class RunGate;

/// Runs the script files that lie in the hot folders: at each tick, each folder in list order and in
/// it each "*.qls" file in name order, asking the runner to delete the script's data file afterwards.
///
/// A tick that comes while a run is in progress is skipped; the next one sees the same files. A script
/// is handed over only once it and its data file have stayed unchanged between two ticks, so that
/// nothing is run (and deleted) while another program is still writing it. A script whose run gave up
/// (its site is broken) is held back for a while (RunBackOff), so that the site does not drain its data
/// file into "error.txt" a few records at every tick. A script whose data file is not there is not
/// handed over at all; a script without a data-file line runs at every tick.
class HotFolderWatcher
{
public:
    /// The period of the timer `hot` that ticks the watcher.
    static constexpr std::chrono::milliseconds TickPeriod{10000};
    /// How long a script and its data file must stay unchanged before they are run: half the timer's
    /// period, so that two ticks in quick succession do not count as a quiet spell.
    static constexpr std::chrono::milliseconds QuietTime = TickPeriod / 2;

    /// `dataFolder`: where the runs look up a relative data-file path first (RunEnvironment::dataFolder).
    HotFolderWatcher(RunGate& gate, const Clock& clock,
                     const QString& dataFolder = RunEnvironment::CurrentFolder);

    const QList<HotFolderEntry>& folders() const { return m_folders; }
    void setFolders(const QList<HotFolderEntry>& folders);
    void append(const HotFolderEntry& folder);
    void remove(int slot);
    void clear();

    /// One tick of the hot-folder timer.
    void tick();
    /// Ends for good: a tick in progress starts no further run.
    void stop();

private:
    bool contains(int slot) const;

    RunGate& m_gate;
    QString m_dataFolder;
    FileStability m_stability;
    RunBackOff m_backOff;
    QList<HotFolderEntry> m_folders;
    bool m_stopped = false;
};
