#include "core/MaskedText.h"

#include <QRegularExpression>

QString MaskedText::addresses(const QString& text)
{
    // The user part ends at the last "@" before the host: a password may hold an "@" of its own.
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)[^\s/?#]*@)"));
    if (!text.contains(QLatin1Char('@')))
        return text;
    QString masked = text;
    masked.replace(userInfo, QStringLiteral("\\1***@"));
    return masked;
}
