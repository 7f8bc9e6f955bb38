#pragma once

#include <QString>

/// The check that a new interval schedule passes before it is stored.
namespace ScheduleInput {

constexpr double MaximumInterval = 100000;

/// Accepted when the interval is a number not above 100000 that a tick can use (it converts to a
/// whole number other than 0), the script path contains ".qls" in any letter case, and the data
/// records text is a number that converts to a whole number. Numbers are read the same everywhere:
/// a point before the fraction, whatever the desktop's language.
bool isAcceptable(const QString& interval, const QString& scriptPath, const QString& dataRecords);

} // namespace ScheduleInput
