#pragma once

#include "execution/run/RunResult.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

class Clock;

/// Holds back a script whose run gave up, so that a broken site does not drain its data file into
/// "error.txt" at every tick: a run that gives up costs a few records, and the next run is not tried
/// before a pause has passed. The pause starts at First, doubles after each further run that gives
/// up, and is at most Longest; a run that does not give up ends it.
class RunBackOff
{
public:
    static constexpr std::chrono::milliseconds First = std::chrono::minutes(1);
    static constexpr std::chrono::milliseconds Longest = std::chrono::minutes(30);

    explicit RunBackOff(const Clock& clock);

    /// Whether the script's last run gave up less than its pause ago.
    bool isHeldBack(const QString& scriptPath);
    /// Notes how a run of the script ended. A run that was refused or stopped before its end says
    /// nothing about the site and changes nothing.
    void noteRun(const QString& scriptPath, RunOutcome outcome);
    /// Forgets every script but these: a script that left its folder starts afresh when it comes back.
    void retainOnly(const QSet<QString>& scriptPaths);

private:
    struct Pause
    {
        QDateTime since;
        std::chrono::milliseconds length{0};
    };

    const Clock& m_clock;
    QHash<QString, Pause> m_pauses;
};
