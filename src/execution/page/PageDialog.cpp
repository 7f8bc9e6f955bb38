/*
 * Puts a dialog that was already answered into one line for the messages, with the page's texts
 * quoted and shortened.
 */
#include "execution/page/PageDialog.h"

#include "core/BoundedText.h"

namespace {

QString quoted(const QString& pageText)
{
    // What a page says may be any length: the line quotes its beginning.
    QString text = boundedText(pageText);
    // The pair goes first: otherwise "a\r\nb" would get two \n marks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString PageDialog::describe() const
{
    switch (kind) {
    case Kind::Alert:
        return QStringLiteral("the page's alert %1 was closed").arg(quoted(text));
    case Kind::Confirm:
        return QStringLiteral("the page's confirm %1 was answered OK").arg(quoted(text));
    case Kind::Prompt:
        return QStringLiteral("the page's prompt %1 got its default text %2")
            .arg(quoted(text), quoted(answer));
    case Kind::Leave:
        return QStringLiteral("the page asked before being left with unsaved changes, and was left");
    }
    // Reached only by a value outside the enumeration, which gives an empty line.
    return {};
}
