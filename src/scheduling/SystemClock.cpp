/*
 * Reads the computer's current local date and time afresh on each call.
 */
#include "scheduling/SystemClock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
