#pragma once

#include "scheduling/RunQueue.h"
#include "scheduling/ScheduleEntry.h"

#include <QList>
#include <QObject>

class Clock;
class RunGate;

/// Runs the interval schedules by themselves: each tick counts one minute and queues the entries whose
/// weekday is today and whose interval is due; the queue runs, in order, whenever the browser is free.
///
/// A tick only queues: an entry that falls due while a run is in progress waits in the queue until that
/// run has ended, and each run of the queue starts the next one as it ends.
class IntervalScheduler : public QObject
{
    Q_OBJECT
public:
    IntervalScheduler(RunGate& gate, const Clock& clock, QObject* parent = nullptr);

    /// The schedules in list order, as the schedule window shows them.
    const QList<ScheduleEntry>& entries() const { return m_entries; }
    /// A waiting entry keeps its place when its slot is still among them.
    void setEntries(const QList<ScheduleEntry>& entries);
    void append(const ScheduleEntry& entry);
    /// Removes the entry with that slot; it does not run any more, also when it was waiting.
    void remove(int slot);
    void clear();

    /// Handled ticks since the start; never reset.
    int minuteCount() const { return m_minuteCount; }
    /// Slots of the entries that fell due and wait for the browser, oldest first.
    QList<int> waiting() const { return m_queue.waiting(); }

    /// One tick of the interval timer.
    void tick();
    /// Ends for good: what waits is dropped and nothing more runs.
    void stop();

private:
    /// Starts the first entry waiting when the gate is free.
    void runWaiting();
    const ScheduleEntry* entryInSlot(int slot) const;

    RunGate& m_gate;
    const Clock& m_clock;
    QList<ScheduleEntry> m_entries;
    RunQueue m_queue;
    int m_minuteCount = 0;
    bool m_stopped = false;
};
