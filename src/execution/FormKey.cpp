/*
 * Turns form text into a key that holds either a position or a name; blank text means position 0.
 */
#include "execution/FormKey.h"

#include "execution/Conversions.h"

FormKey FormKey::fromText(const QString& key)
{
    // Only blanks are dropped: a tab or other space in a form name belongs to the name.
    qsizetype first = 0;
    qsizetype last = key.size();
    while (first < last && key.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && key.at(last - 1) == QLatin1Char(' '))
        --last;
    const QString trimmed = key.mid(first, last - first);
    if (trimmed.isEmpty())
        return atPosition(0);
    // A number wins over a name: " 2 " becomes position 2, so text cannot select a form by the
    // name "2".
    if (const auto number = toWholeNumber(trimmed))
        return atPosition(*number);
    return named(trimmed);
}

FormKey FormKey::atPosition(int position)
{
    FormKey key;
    key.byPosition = true;
    key.position = position;
    return key;
}

FormKey FormKey::named(const QString& name)
{
    FormKey key;
    key.byPosition = false;
    key.name = name;
    return key;
}

bool FormKey::operator==(const FormKey& other) const
{
    // Position is compared for named keys too, so it must match in both.
    return byPosition == other.byPosition && position == other.position && name == other.name;
}
