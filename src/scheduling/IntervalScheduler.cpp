#include "scheduling/IntervalScheduler.h"

#include "core/Clock.h"
#include "scheduling/IntervalTick.h"
#include "scheduling/RunGate.h"

#include <QTimer>

IntervalScheduler::IntervalScheduler(RunGate& gate, const Clock& clock, QObject* parent)
    : QObject(parent), m_gate(gate), m_clock(clock)
{
    // Queued: the browser is freed from inside the end of a run, which is still returning.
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
    // A tick calls it also while a run is in progress: the gate, freed at that run's end, calls it again.
    if (m_stopped || m_gate.isBusy())
        return;
    while (const std::optional<int> slot = m_queue.takeFirst()) {
        const ScheduleEntry* entry = entryInSlot(*slot);
        if (!entry)
            continue;
        const RunRequest request{
            entry->scriptPath, IntervalTick::records(entry->dataRecords).value_or(RecordChoice::eachRecord()),
            false, RunStart::IntervalEntry};
        // Each run's end starts the next one waiting.
        if (!m_gate.start(request, this, [this](const RunResult&) { runWaiting(); }))
            m_queue.putBack(*slot);
        return;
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
