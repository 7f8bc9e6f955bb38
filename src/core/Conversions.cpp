/*
 * Reads script text as numbers and truth values, giving nothing for text that does not fit.
 * toWholeNumber() builds on toNumber(), while toTruthValue() parses for itself.
 */
#include "core/Conversions.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString withoutBlanksAround(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    // Stops at `first`, so a text of spaces alone gives an empty one.
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

std::optional<double> toNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale, so that "1,5" never reads as a number on a German desktop and a script runs the
    // same everywhere.
    const double number = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int> toWholeNumber(const QString& text)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return std::nullopt;
    // So 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(*number); // the default rounding mode sends halves to even
    // Checked after rounding and before the cast, which is undefined for a value outside int:
    // 2147483647.4 still fits, 2147483647.5 rounds up and is refused.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<bool> toTruthValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(trimmed, &ok);
    // Unlike toNumber(), this refuses only NaN, so an infinity that parses counts as true.
    if (!ok || std::isnan(number))
        return std::nullopt;
    return number != 0.0;
}
