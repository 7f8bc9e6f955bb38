#include "scheduling/ScheduleService.h"

#include "core/SettingsStore.h"
#include "execution/run/BrowserSession.h"
#include "execution/run/RunSettings.h"
#include "scheduling/HotFolderWatcher.h"
#include "scheduling/IntervalScheduler.h"

#include <QTimer>

namespace {

constexpr std::chrono::milliseconds IntervalPeriod{60000};

void setRunning(QTimer& timer, bool on)
{
    // Started anew: the first tick comes one full period after the switch was turned on.
    if (on)
        timer.start();
    else
        timer.stop();
}

} // namespace

ScheduleService::ScheduleService(SettingsStore& settings, const Clock& clock, RunGate::StartFunction start,
                                 Role role, const QString& lockPath, const QString& dataFolder,
                                 QObject* parent)
    : QObject(parent), m_role(role), m_store(settings), m_gate(std::move(start)), m_ownership(lockPath),
      m_scheduler(std::make_unique<IntervalScheduler>(m_gate, clock)),
      m_watcher(std::make_unique<HotFolderWatcher>(m_gate, clock, dataFolder)),
      m_intervalTimer(new QTimer(this)), m_hotFolderTimer(new QTimer(this))
{
    connect(&m_gate, &RunGate::runStarted, this, [this](const QString& script, RunStart startedBy) {
        Q_EMIT runStarted(script, startedBy == RunStart::HotFolder);
    });
    connect(&m_gate, &RunGate::runEnded, this,
            [this](const QString& script, RunStart startedBy, const RunResult& result) {
                Q_EMIT runEnded(script, startedBy == RunStart::HotFolder, result);
            });
    m_intervalTimer->setObjectName(QStringLiteral("Timer"));
    m_intervalTimer->setInterval(IntervalPeriod);
    m_hotFolderTimer->setObjectName(QStringLiteral("hot"));
    m_hotFolderTimer->setInterval(HotFolderWatcher::TickPeriod);
    // To the millisecond: a coarse timer may fire 5% early or late, and the minutes are counted in ticks.
    m_intervalTimer->setTimerType(Qt::PreciseTimer);
    m_hotFolderTimer->setTimerType(Qt::PreciseTimer);
    connect(m_intervalTimer, &QTimer::timeout, this, &ScheduleService::tickIntervals);
    connect(m_hotFolderTimer, &QTimer::timeout, this, &ScheduleService::tickHotFolders);
}

ScheduleService::~ScheduleService() = default;

std::unique_ptr<ScheduleService> ScheduleService::forSession(BrowserSession& session, SettingsStore& settings,
                                                             const Clock& clock, Role role,
                                                             const QString& lockPath)
{
    auto service = std::make_unique<ScheduleService>(
        settings, clock,
        [&session, &settings, role](const RunRequest& request, RunGate::Done ended) {
            // The window's runs stay on the page it shows; the service's take as many as the setting
            // says as each run starts, so that a change counts from the next run on, as the service's
            // schedules do.
            if (role == Role::Service)
                session.setRunPages(RunSettings::read(settings).pages);
            // The journal tells the service's runs from the window's: nobody saw them as they went.
            RunRequest asked = request;
            asked.byService = role == Role::Service;
            return session.startRun(asked, std::move(ended));
        },
        // The hot folders look for a script's data file where its runs will look.
        role, lockPath, session.environment().dataFolder);
    connect(&session, &BrowserSession::busyChanged, service.get(), &ScheduleService::setBrowserBusy);
    service->setBrowserBusy(session.isBusy());
    return service;
}

void ScheduleService::setPeriods(std::chrono::milliseconds interval, std::chrono::milliseconds hotFolders)
{
    m_intervalTimer->setInterval(interval);
    m_hotFolderTimer->setInterval(hotFolders);
}

void ScheduleService::load()
{
    reread();
    if (m_role == Role::Service) {
        m_intervalTimer->start();
        m_hotFolderTimer->start();
        mayRun();
    } else {
        setRunning(*m_intervalTimer, m_switches.intervals);
        setRunning(*m_hotFolderTimer, m_switches.hotFolders);
        followSwitches();
    }
}

void ScheduleService::stop()
{
    m_stopped = true;
    m_intervalTimer->stop();
    m_hotFolderTimer->stop();
    m_scheduler->stop();
    m_watcher->stop();
}

const QList<ScheduleEntry>& ScheduleService::schedules() const
{
    return m_scheduler->entries();
}

const QList<HotFolderEntry>& ScheduleService::hotFolders() const
{
    return m_watcher->folders();
}

ScheduleStore::Added ScheduleService::addSchedule(const ScheduleEntry& entry)
{
    const ScheduleStore::Added added = m_store.addSchedule(entry);
    ScheduleEntry stored = entry;
    stored.slot = added.slot;
    m_scheduler->append(stored);
    return added;
}

bool ScheduleService::removeSchedule(int slot)
{
    m_scheduler->remove(slot);
    return m_store.removeSchedule(slot);
}

bool ScheduleService::clearSchedules()
{
    m_scheduler->clear();
    return m_store.clearSchedules();
}

ScheduleStore::Added ScheduleService::addHotFolder(const QString& folderPath)
{
    const ScheduleStore::Added added = m_store.addHotFolder(folderPath);
    m_watcher->append({added.slot, folderPath});
    return added;
}

bool ScheduleService::removeHotFolder(int slot)
{
    m_watcher->remove(slot);
    return m_store.removeHotFolder(slot);
}

bool ScheduleService::clearHotFolders()
{
    m_watcher->clear();
    return m_store.clearHotFolders();
}

bool ScheduleService::setIntervalsActive(bool on)
{
    m_switches.intervals = on;
    if (m_role == Role::Window) {
        setRunning(*m_intervalTimer, on);
        followSwitches();
    }
    return m_store.setIntervalSwitch(on);
}

bool ScheduleService::setHotFoldersActive(bool on)
{
    m_switches.hotFolders = on;
    if (m_role == Role::Window) {
        setRunning(*m_hotFolderTimer, on);
        followSwitches();
    }
    return m_store.setHotFolderSwitch(on);
}

void ScheduleService::tickIntervals()
{
    if (m_stopped)
        return;
    if (m_role == Role::Service)
        reread();
    // Ticks only count while the switch is on, as they would with the timer off.
    if (!m_switches.intervals || !mayRun())
        return;
    m_scheduler->tick();
}

void ScheduleService::tickHotFolders()
{
    if (m_stopped)
        return;
    if (m_role == Role::Service)
        reread();
    if (!m_switches.hotFolders || !mayRun())
        return;
    m_watcher->tick();
}

void ScheduleService::setBrowserBusy(bool busy)
{
    m_gate.setBrowserBusy(busy);
}

void ScheduleService::reread()
{
    // A tick may come while a run of an earlier one is in progress: the queue keeps what still exists.
    m_switches = m_store.loadSwitches();
    m_scheduler->setEntries(m_store.loadSchedules());
    m_watcher->setFolders(m_store.loadHotFolders());
}

bool ScheduleService::mayRun()
{
    if (m_ownership.take()) {
        setOwnerNote(QString());
        return true;
    }
    const ScheduleOwnership::Holder holder = m_ownership.holder();
    setOwnerNote(holder.pid == 0
                     ? QStringLiteral("Schedules are run by another Quillan process.")
                     : QStringLiteral("Schedules are run by %1 (pid %2).")
                           .arg(holder.program.isEmpty() ? QStringLiteral("another Quillan") : holder.program)
                           .arg(holder.pid));
    return false;
}

void ScheduleService::followSwitches()
{
    if (m_switches.intervals || m_switches.hotFolders) {
        mayRun();
    } else {
        // Nothing to run here: another process may have them.
        m_ownership.release();
        setOwnerNote(QString());
    }
}

void ScheduleService::setOwnerNote(const QString& note)
{
    if (note == m_ownerNote)
        return;
    m_ownerNote = note;
    Q_EMIT ownerChanged();
}
