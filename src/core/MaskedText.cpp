#include "core/MaskedText.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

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

QString MaskedText::values(const QString& text, const QStringList& values)
{
    QStringList secrets;
    for (const QString& value : values) {
        if (!value.isEmpty() && !secrets.contains(value))
            secrets.append(value);
    }
    if (secrets.isEmpty() || text.isEmpty())
        return text;
    // A value that holds another is masked whole, not around the shorter one's stars.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const auto holdsSecret = [&secrets](const QString& piece) {
        return std::any_of(secrets.cbegin(), secrets.cend(),
                           [&piece](const QString& secret) { return piece.contains(secret); });
    };

    // Each query value read back as the form encoded it: '+' for a blank, "%XX" for the rest, in
    // whatever letter case, as a browser or a pretty-printed address leaves it.
    static const QRegularExpression queryValue(QStringLiteral(R"([?&;][^=&#\s]*=([^&#\s]*))"));
    QString masked;
    qsizetype copied = 0;
    for (auto it = queryValue.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString decoded = match.captured(1);
        decoded.replace(QLatin1Char('+'), QLatin1Char(' '));
        decoded = QUrl::fromPercentEncoding(decoded.toUtf8());
        if (!holdsSecret(decoded))
            continue;
        masked += QStringView(text).mid(copied, match.capturedStart(1) - copied);
        masked += QLatin1String("***");
        copied = match.capturedEnd(1);
    }
    masked += QStringView(text).mid(copied);

    for (const QString& secret : secrets)
        masked.replace(secret, QLatin1String("***"));
    return masked;
}
