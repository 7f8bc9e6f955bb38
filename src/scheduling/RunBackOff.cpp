/*
 * Keeps one pause per script path: noteRun() sets, lengthens or ends it, and isHeldBack() measures
 * it against the clock. A pause that has run out stays in m_pauses, so the next run that gives up
 * doubles it instead of starting again at First.
 */
#include "scheduling/RunBackOff.h"

#include "core/Clock.h"

#include <algorithm>

RunBackOff::RunBackOff(const Clock& clock) : m_clock(clock) {}

bool RunBackOff::isHeldBack(const QString& scriptPath)
{
    const auto pause = m_pauses.find(scriptPath);
    if (pause == m_pauses.end())
        return false;
    const QDateTime now = m_clock.now();
    const qint64 elapsed = pause->since.msecsTo(now);
    if (elapsed < 0) {
        // The clock was set back: the pause starts again from now, so it never lasts longer than it says.
        pause->since = now;
        return true;
    }
    return elapsed < pause->length.count();
}

void RunBackOff::noteRun(const QString& scriptPath, RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Busy:
    case RunOutcome::Stopped:
        return;
    case RunOutcome::Completed:
    case RunOutcome::EndedEarly:
        m_pauses.remove(scriptPath);
        return;
    case RunOutcome::GaveUp:
        break;
    }
    const auto previous = m_pauses.constFind(scriptPath);
    // Runs that give up in a row give 1, 2, 4, 8 and 16 minutes, then 30, since 32 would exceed
    // Longest.
    const std::chrono::milliseconds length =
        previous == m_pauses.cend() ? First : std::min(previous->length * 2, Longest);
    m_pauses.insert(scriptPath, {m_clock.now(), length});
}

void RunBackOff::retainOnly(const QSet<QString>& scriptPaths)
{
    m_pauses.removeIf(
        [&scriptPaths](const QHash<QString, Pause>::iterator it) { return !scriptPaths.contains(it.key()); });
}
