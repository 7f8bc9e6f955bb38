#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QSslCertificate;

/// Certificates that the system does not trust are refused and nothing is sent to their site. A site
/// signed by its own authority (an intranet's) gets in only with exactly its certificate, named by its
/// SHA-256 fingerprint: for one run (quillan-run --trust-certificate) or always (the setting below).
namespace CertificateTrust {

/// The 32 bytes of a SHA-256 fingerprint written as 64 hexadecimal digits in any letter case, with or
/// without ":" between the pairs. Nothing for any other text.
std::optional<QByteArray> fingerprintFromText(const QString& text);

struct Fingerprints
{
    QList<QByteArray> accepted;
    QStringList notFingerprints; ///< the pieces of the text that are no fingerprint, for a message
};
/// The fingerprints of the setting's text.
Fingerprints fingerprintsFromSetting(const QString& text);

/// The certificate's SHA-256 fingerprint.
QByteArray fingerprintOf(const QSslCertificate& certificate);
/// As openssl shows it: upper-case pairs between colons.
QString fingerprintText(const QByteArray& fingerprint);

} // namespace CertificateTrust
