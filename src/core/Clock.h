#pragma once

#include <QDateTime>

/// The time of day and the date, behind an interface so that tests can set them instead of waiting for
/// a minute or a weekday.
class Clock
{
public:
    virtual ~Clock() = default;
    /// The local date and time.
    virtual QDateTime now() const = 0;
};
