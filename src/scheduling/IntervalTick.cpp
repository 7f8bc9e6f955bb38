#include "scheduling/IntervalTick.h"

#include "core/Conversions.h"

const QHash<QString, int>& IntervalTick::dayNumbers()
{
    static const QHash<QString, int> numbers{
        {QStringLiteral("Su"), 1}, {QStringLiteral("Mo"), 2}, {QStringLiteral("Tu"), 3},
        {QStringLiteral("We"), 4}, {QStringLiteral("Th"), 5}, {QStringLiteral("Fr"), 6},
        {QStringLiteral("Sa"), 7},
    };
    return numbers;
}

int IntervalTick::weekdayNumber(const QDate& date)
{
    // Qt counts Monday 1 to Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

std::optional<int> IntervalTick::intervalMinutes(const QString& interval)
{
    const std::optional<int> minutes = toWholeNumber(interval);
    if (!minutes || *minutes == 0)
        return std::nullopt;
    return minutes;
}

std::optional<RecordChoice> IntervalTick::records(const QString& dataRecords)
{
    if (dataRecords.isEmpty() || dataRecords == QLatin1String("0"))
        return RecordChoice::eachRecord();
    if (const std::optional<int> count = toWholeNumber(dataRecords))
        return RecordChoice::fromCount(*count);
    return std::nullopt;
}

bool IntervalTick::isDue(const ScheduleEntry& entry, int weekday, int minuteCount)
{
    // The day first: the interval of an entry is only looked at on its own weekday.
    if (dayNumbers().value(entry.day) != weekday)
        return false;
    const std::optional<int> minutes = intervalMinutes(entry.interval);
    // A negative interval acts as its magnitude: the remainder is 0 for the same counts.
    if (!minutes || minuteCount % *minutes != 0)
        return false;
    return records(entry.dataRecords).has_value();
}

QList<ScheduleEntry> IntervalTick::dueEntries(const QList<ScheduleEntry>& entries, int weekday,
                                              int minuteCount)
{
    QList<ScheduleEntry> due;
    for (const ScheduleEntry& entry : entries) {
        if (isDue(entry, weekday, minuteCount))
            due.append(entry);
    }
    return due;
}
