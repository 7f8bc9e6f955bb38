#pragma once

#include <QList>

#include <optional>

/// The interval schedules that fell due while the browser was busy, by slot, oldest first. An entry
/// waits in it at most once: a message box left open for an hour must not pile up sixty runs.
class RunQueue
{
public:
    /// Appends the slot unless it is already waiting; returns whether it was appended.
    bool enqueue(int slot);
    /// Puts the slot back at the head, for a run that was refused and must go first next time.
    void putBack(int slot);
    std::optional<int> takeFirst();
    void remove(int slot);
    void clear() { m_slots.clear(); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    QList<int> waiting() const { return m_slots; }

private:
    QList<int> m_slots;
};
