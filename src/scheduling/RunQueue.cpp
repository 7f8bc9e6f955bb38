/*
 * A first-in, first-out list that holds each slot at most once.
 */
#include "scheduling/RunQueue.h"

bool RunQueue::enqueue(int slot)
{
    if (m_slots.contains(slot))
        return false;
    m_slots.append(slot);
    return true;
}

void RunQueue::putBack(int slot)
{
    // Removed first, so a slot queued again meanwhile does not end up twice.
    m_slots.removeAll(slot);
    m_slots.prepend(slot);
}

std::optional<int> RunQueue::takeFirst()
{
    if (m_slots.isEmpty())
        return std::nullopt;
    return m_slots.takeFirst();
}

void RunQueue::remove(int slot)
{
    m_slots.removeAll(slot);
}
