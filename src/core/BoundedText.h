#pragma once

#include <QString>

/// How long an address, a value or a page's text may be where it is shown or logged, in characters.
inline constexpr qsizetype ShownPieceChars = 300;
/// How long a whole message, box text or line of a log may be.
inline constexpr qsizetype ShownMessageChars = 2000;

/// `text` cut to at most `maxChars` characters, the last of them an ellipsis, so that a message that
/// quotes what a script or a page holds stays readable (a 10 MB address line would freeze a message box
/// and flood a log). Text that fits is given back unchanged; a character made of two code units is never
/// cut in half.
QString boundedText(const QString& text, qsizetype maxChars = ShownPieceChars);
