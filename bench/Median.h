#pragma once

#include <QList>

#include <algorithm>

/// The middle value, or the mean of the middle two of an even count; `whenEmpty` without values.
inline double median(QList<double> values, double whenEmpty = 0)
{
    if (values.isEmpty())
        return whenEmpty;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}
