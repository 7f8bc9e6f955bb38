#pragma once

#include "execution/records/RecordChoice.h"
#include "scheduling/ScheduleEntry.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

/// What a tick of the interval timer decides, as plain functions of the weekday and the tick count.
namespace IntervalTick {

/// "Su" 1, "Mo" 2, ... "Sa" 7: the weekday numbers of the day abbreviations, Sunday first.
const QHash<QString, int>& dayNumbers();
/// The weekday number of a date, Sunday 1 to Saturday 7.
int weekdayNumber(const QDate& date);

/// Minutes between runs: the interval text to the nearest whole number (halves to the even one).
/// Nothing for no number and for 0, which no count is a multiple of.
std::optional<int> intervalMinutes(const QString& interval);
/// The records a run makes passes for, from the entry's text as stored: each record for empty text and
/// for "0", else the text to the nearest whole number (RecordChoice::fromCount()). Nothing when the
/// text is no number.
std::optional<RecordChoice> records(const QString& dataRecords);

/// Whether the entry runs at the tick with count `minuteCount` on weekday `weekday`: its day is that
/// weekday, and the count is a multiple of its interval. An entry that cannot be read (a day none of
/// the seven, an interval or a records text that is no number, an interval 0) never runs.
bool isDue(const ScheduleEntry& entry, int weekday, int minuteCount);
/// The entries that run at that tick, in list order.
QList<ScheduleEntry> dueEntries(const QList<ScheduleEntry>& entries, int weekday, int minuteCount);

} // namespace IntervalTick
