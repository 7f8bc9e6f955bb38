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

void RunBackOff::noteRun(const QString& scriptPath, ScriptRunner::Outcome outcome)
{
    switch (outcome) {
    case ScriptRunner::Outcome::Busy:
    case ScriptRunner::Outcome::Stopped:
        return;
    case ScriptRunner::Outcome::Completed:
    case ScriptRunner::Outcome::EndedEarly:
        m_pauses.remove(scriptPath);
        return;
    case ScriptRunner::Outcome::GaveUp:
        break;
    }
    const auto previous = m_pauses.constFind(scriptPath);
    const std::chrono::milliseconds length =
        previous == m_pauses.cend() ? First : std::min(previous->length * 2, Longest);
    m_pauses.insert(scriptPath, {m_clock.now(), length});
}

void RunBackOff::retainOnly(const QSet<QString>& scriptPaths)
{
    m_pauses.removeIf(
        [&scriptPaths](const QHash<QString, Pause>::iterator it) { return !scriptPaths.contains(it.key()); });
}
