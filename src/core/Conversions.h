#pragma once

#include <QString>

#include <optional>

/// Drops the blanks (spaces only) around a text: a tab or other space belongs to a form's name.
QString withoutBlanksAround(const QString& text);

/// Reads text as a decimal number (sign, fraction and exponent allowed, blanks around it ignored), the
/// same everywhere whatever the desktop's language. Empty text, anything else, infinity and NaN give
/// nothing.
std::optional<double> toNumber(const QString& text);

/// Reads text as a whole number the way scripts mean it: blanks around it are ignored, a decimal number
/// (sign, fraction and exponent allowed) is rounded to the nearest whole number with halves going to
/// the even neighbour. Empty text, anything else, or a number outside 32 bits gives nothing.
std::optional<int> toWholeNumber(const QString& text);

/// Reads a truth value: the word true or false in any letter case, or a number (0 is false).
std::optional<bool> toTruthValue(const QString& text);
