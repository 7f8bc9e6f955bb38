#pragma once

#include <QString>

/// One interval schedule. Interval and data records stay text, exactly as the user typed them; they
/// become numbers only when a tick uses them.
struct ScheduleEntry
{
    int slot = 0; ///< names the entry's keys in the store; never shown
    QString scriptPath;
    QString interval;    ///< minutes between runs
    QString day;         ///< "Su" to "Sa": the one weekday on which the entry runs
    QString dataRecords; ///< records per run

    bool operator==(const ScheduleEntry& other) const
    {
        return slot == other.slot && scriptPath == other.scriptPath && interval == other.interval &&
               day == other.day && dataRecords == other.dataRecords;
    }
};
