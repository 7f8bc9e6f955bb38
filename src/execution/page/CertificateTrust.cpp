/*
 * Converts certificate fingerprints between text and raw bytes. Text read from a user and the
 * digest of a certificate both end as 32 raw bytes, so they can be compared directly, whatever the
 * letter case or colons of the text.
 */
#include "execution/page/CertificateTrust.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCertificate>

std::optional<QByteArray> CertificateTrust::fingerprintFromText(const QString& text)
{
    static const QRegularExpression pairs(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){31}$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QString trimmed = text.trimmed();
    // Checked before decoding because fromHex() skips characters that are no hex digits instead of
    // failing. Colons must stand between all pairs or be absent.
    if (!pairs.match(trimmed).hasMatch() && !digits.match(trimmed).hasMatch())
        return std::nullopt;
    QString hex = trimmed;
    hex.remove(QLatin1Char(':'));
    return QByteArray::fromHex(hex.toLatin1());
}

CertificateTrust::Fingerprints CertificateTrust::fingerprintsFromSetting(const QString& text)
{
    // A colon does not separate, so a fingerprint written in pairs stays one piece.
    static const QRegularExpression between(QStringLiteral("[\\s,;]+"));
    Fingerprints fingerprints;
    for (const QString& piece : text.split(between, Qt::SkipEmptyParts)) {
        if (const auto fingerprint = fingerprintFromText(piece))
            fingerprints.accepted.append(*fingerprint);
        else
            fingerprints.notFingerprints.append(piece);
    }
    return fingerprints;
}

QByteArray CertificateTrust::fingerprintOf(const QSslCertificate& certificate)
{
    return certificate.digest(QCryptographicHash::Sha256);
}

QString CertificateTrust::fingerprintText(const QByteArray& fingerprint)
{
    return QString::fromLatin1(fingerprint.toHex(':').toUpper());
}
