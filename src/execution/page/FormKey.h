#pragma once

#include <QString>

/// Which form of the page a field line means: by position (0 is the first form) or by name.
struct FormKey
{
    /// Blanks around the key are dropped; empty means position 0; text that reads as a number is a
    /// position (rounded to the nearest whole number, halves to even); any other text is a name.
    static FormKey fromText(const QString& key);
    static FormKey atPosition(int position);
    static FormKey named(const QString& name);

    bool byPosition = true;
    int position = 0;
    QString name;

    bool operator==(const FormKey& other) const;
};
