/*
 * Builds and compares form keys, with typed text sorted into a position or a name.
 */
#include "execution/page/FormKey.h"

#include "core/Conversions.h"

FormKey FormKey::fromText(const QString& key)
{
    const QString trimmed = withoutBlanksAround(key);
    if (trimmed.isEmpty())
        return atPosition(0);
    // Tried before the name, so a form named "2" can be meant only through named().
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
    // The unused member keeps its default, so comparing all three is enough.
    return byPosition == other.byPosition && position == other.position && name == other.name;
}
