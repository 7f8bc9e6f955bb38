/*
 * Supplies the computer's current local date and time through the Clock interface.
 */
#include "core/SystemClock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
