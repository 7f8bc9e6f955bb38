#pragma once

#include "execution/records/RunEnvironment.h"
#include "scheduling/RunGate.h"
#include "scheduling/ScheduleOwnership.h"
#include "scheduling/ScheduleStore.h"

#include <QObject>

#include <chrono>
#include <memory>

class BrowserSession;
class Clock;
class HotFolderWatcher;
class IntervalScheduler;
class QTimer;
class SettingsStore;

/// Everything that runs schedules, without a window: the schedule store, the run gate, the interval
/// scheduler and the hot folder watcher with their two timers and their two switches. It is handed the
/// function that starts a run of a script; the window shows it and edits through it, the service program runs
/// it on its own.
///
/// At most one process of the user runs the schedules (ScheduleOwnership). A tick of a process that
/// does not hold the lock runs nothing; it tries again at its next tick, so that when the holder ends,
/// the other one takes over.
class ScheduleService : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        /// The window's: the lists in memory are what the user sees and edits; the timers tick while
        /// their switches are on, and the lock is held while any switch is.
        Window,
        /// The service program's: the store is read afresh at every tick, so that edits made in the
        /// window or by hand count from the next tick on; both timers always tick and honour the switches
        /// as stored.
        Service,
    };

    ScheduleService(SettingsStore& settings, const Clock& clock, RunGate::StartFunction start, Role role,
                    const QString& lockPath = ScheduleOwnership::defaultLockPath(),
                    const QString& dataFolder = RunEnvironment::CurrentFolder, QObject* parent = nullptr);
    ~ScheduleService() override;

    /// Runs are started through the session, and wait while anyone else drives its page.
    static std::unique_ptr<ScheduleService>
    forSession(BrowserSession& session, SettingsStore& settings, const Clock& clock, Role role,
               const QString& lockPath = ScheduleOwnership::defaultLockPath());

    /// Periods of the two timers (a minute and ten seconds); shorter ones only for tests.
    void setPeriods(std::chrono::milliseconds interval, std::chrono::milliseconds hotFolders);

    /// Reads the store and starts the timers (those whose switches are on, for the window).
    void load();
    /// For good: the timers stop, nothing waiting runs, a tick in progress starts no further run.
    void stop();

    const QList<ScheduleEntry>& schedules() const;
    const QList<HotFolderEntry>& hotFolders() const;
    const ScheduleStore::Switches& switches() const { return m_switches; }

    /// Each change is stored at once and counts at once; `written` false (or false) when the settings
    /// file could not be written: the change then holds until the program ends.
    ScheduleStore::Added addSchedule(const ScheduleEntry& entry);
    bool removeSchedule(int slot);
    bool clearSchedules();
    ScheduleStore::Added addHotFolder(const QString& folderPath);
    bool removeHotFolder(int slot);
    bool clearHotFolders();
    bool setIntervalsActive(bool on);
    bool setHotFoldersActive(bool on);

    /// One tick of either timer, as the timers call them.
    void tickIntervals();
    void tickHotFolders();

    /// Whether this process runs the schedules now.
    bool runsSchedules() const { return m_ownership.isHeld(); }
    /// One short line when another process runs them ("Schedules are run by quillan-service (pid
    /// 4711)."); empty while this one does, or nobody needs to.
    QString ownerNote() const { return m_ownerNote; }
    ScheduleOwnership& ownership() { return m_ownership; }

    IntervalScheduler& intervalScheduler() { return *m_scheduler; }
    HotFolderWatcher& hotFolderWatcher() { return *m_watcher; }
    RunGate& gate() { return m_gate; }
    const SettingsStore& settings() const { return m_store.settings(); }

public Q_SLOTS:
    /// Told whenever a run starts or has ended, whoever started it.
    void setBrowserBusy(bool busy);

Q_SIGNALS:
    /// Another process began or ceased to run the schedules in this one's place: see ownerNote().
    void ownerChanged();
    /// A run of an interval schedule or (`hotFolder`) of a hot folder's script starts, or has ended.
    void runStarted(const QString& script, bool hotFolder);
    void runEnded(const QString& script, bool hotFolder, const RunResult& result);

private:
    /// The store as it stands now, into the lists (the service's every tick).
    void reread();
    /// Takes the lock when free; false, with the note set, while another process holds it.
    bool mayRun();
    /// The window holds the lock only while a switch is on.
    void followSwitches();
    void setOwnerNote(const QString& note);

    Role m_role;
    ScheduleStore m_store;
    RunGate m_gate;
    ScheduleOwnership m_ownership;
    std::unique_ptr<IntervalScheduler> m_scheduler;
    std::unique_ptr<HotFolderWatcher> m_watcher;
    QTimer* m_intervalTimer;  ///< `Timer`, a child of this
    QTimer* m_hotFolderTimer; ///< `hot`, a child of this
    ScheduleStore::Switches m_switches;
    QString m_ownerNote;
    bool m_stopped = false;
};
