#include "scheduling/ScheduleInput.h"

#include "core/Conversions.h"
#include "scheduling/IntervalTick.h"

bool ScheduleInput::isAcceptable(const QString& interval, const QString& scriptPath,
                                 const QString& dataRecords)
{
    const std::optional<double> minutes = toNumber(interval);
    if (!minutes || *minutes > MaximumInterval)
        return false;
    // An interval of 0 (or below one half) would never fall due: refused rather than stored dead.
    if (!IntervalTick::intervalMinutes(interval))
        return false;
    if (!scriptPath.contains(QLatin1String(".qls"), Qt::CaseInsensitive))
        return false;
    return toNumber(dataRecords).has_value() && IntervalTick::records(dataRecords).has_value();
}
