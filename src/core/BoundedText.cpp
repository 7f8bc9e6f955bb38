/*
 * Shortens text for messages, counting the ellipsis within the limit.
 */
#include "core/BoundedText.h"

QString boundedText(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    if (maxChars < 1)
        return {};
    qsizetype kept = maxChars - 1;
    // A high surrogate kept last would lose its partner.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}
