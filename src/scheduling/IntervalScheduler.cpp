#include "scheduling/IntervalScheduler.h"

#include "scheduling/Clock.h"
#include "scheduling/IntervalTick.h"
#include "scheduling/RunGate.h"

#include <QTimer>

IntervalScheduler::IntervalScheduler(RunGate& gate, const Clock& clock, QObject* parent)
    : QObject(parent), m_gate(gate), m_clock(clock)
{
    // Queued: the run that freed the browser is still returning when the signal comes.
    connect(&m_gate, &RunGate::freed, this, &IntervalScheduler::runWaiting, Qt::QueuedConnection);
}

void IntervalScheduler::setEntries(const QList<ScheduleEntry>& entries)
{
    m_entries = entries;
    // What waits for the browser still runs, unless its entry is gone.
    for (const int slot : m_queue.waiting()) {
        if (!entryInSlot(slot))
            m_queue.remove(slot);
    }
}

void IntervalScheduler::append(const ScheduleEntry& entry)
{
    m_entries.append(entry);
}

void IntervalScheduler::remove(int slot)
{
    m_entries.removeIf([slot](const ScheduleEntry& entry) { return entry.slot == slot; });
    m_queue.remove(slot);
}

void IntervalScheduler::clear()
{
    m_entries.clear();
    m_queue.clear();
}

void IntervalScheduler::tick()
{
    ++m_minuteCount;
    const int weekday = IntervalTick::weekdayNumber(m_clock.now().date());
    for (const ScheduleEntry& entry : IntervalTick::dueEntries(m_entries, weekday, m_minuteCount))
        m_queue.enqueue(entry.slot);
    if (!m_queue.isEmpty())
        QTimer::singleShot(0, this, &IntervalScheduler::runWaiting);
}

void IntervalScheduler::stop()
{
    m_stopped = true;
    m_queue.clear();
}

void IntervalScheduler::runWaiting()
{
    // Called again from inside one of its own runs (a tick, the browser freed), it finds the gate busy
    // and leaves the rest to the loop below.
    if (m_stopped)
        return;
    while (!m_gate.isBusy()) {
        const std::optional<int> slot = m_queue.takeFirst();
        if (!slot)
            break;
        const ScheduleEntry* entry = entryInSlot(*slot);
        if (!entry)
            continue;
        const ScheduleEntry due = *entry; // the list may change during the run
        const auto datasets = IntervalTick::datasets(due.dataRecords);
        const ScriptRunner::Result result =
            m_gate.run(due.scriptPath, 0, datasets.value_or(0), RunStart::IntervalEntry);
        if (result.outcome == ScriptRunner::Outcome::Busy) {
            m_queue.putBack(due.slot);
            break;
        }
    }
}

const ScheduleEntry* IntervalScheduler::entryInSlot(int slot) const
{
    for (const ScheduleEntry& entry : m_entries) {
        if (entry.slot == slot)
            return &entry;
    }
    return nullptr;
}
