// quillan-run against a site with a certificate of its own (self-signed, as an intranet's own authority
// signs it): refused unless exactly that certificate is accepted, for the run or by the setting.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The key pair and the server are made once, and each row then runs the program with its own
// environment and folder. m_fingerprint has to be set before the data function runs, because the
// rows are derived from it.
class TestQuillanRunCertificates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void onlyThatCertificateGetsIn_data();
    void onlyThatCertificateGetsIn();

private:
    TestHttpServer m_server;
    QuillanRunProgram m_program;
    QTemporaryDir m_keys;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_fingerprint; ///< of the site's certificate
};

void TestQuillanRunCertificates::initTestCase()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!openssl.isEmpty(),
             "openssl makes the site's certificate (scripts/install-deps.sh installs it)");
    QProcess make;
    make.setWorkingDirectory(m_keys.path());
    // -nodes leaves the key unencrypted, so that QSslKey can read it without a passphrase. The
    // subjectAltName covers the address the server is reached at, which leaves the missing trust
    // as the reason for a refusal, not a wrong host name.
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                         "certificate.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1"});
    // False also when openssl could not be started, so the exit code below is read only from a
    // finished process.
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    QFile certificateFile(m_keys.filePath("certificate.pem"));
    QFile keyFile(m_keys.filePath("key.pem"));
    QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certificateFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    QVERIFY(!certificate.isNull() && !key.isNull());
    m_fingerprint = certificate.digest(QCryptographicHash::Sha256);

    QVERIFY(m_server.listenWithTls(certificate, key));
    m_server.setPage("/form", plainFormPage());
    QVERIFY(m_program.install());
}

void TestQuillanRunCertificates::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    QFile::remove(m_program.errorLogPath());
}

void TestQuillanRunCertificates::onlyThatCertificateGetsIn_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("sent");

    // As openssl shows it, and as a person may type it.
    const QString shown = QString::fromLatin1(m_fingerprint.toHex(':').toUpper());
    const QString typed = QString::fromLatin1(m_fingerprint.toHex());
    QByteArray otherBytes = m_fingerprint;
    // Index 31 is the last of the digest's 32 bytes. Flipping its lowest bit gives a well-formed
    // fingerprint that differs in a single bit, so a comparison of just the beginning would let it
    // in.
    otherBytes[31] = char(otherBytes.at(31) ^ 1);
    const QString other = QString::fromLatin1(otherBytes.toHex(':'));

    QTest::newRow("nothing accepted") << QStringList() << QString() << false;
    QTest::newRow("for the run, as openssl shows it")
        << QStringList({"--trust-certificate", shown}) << QString() << true;
    QTest::newRow("for the run, lower case without colons")
        << QStringList({"--trust-certificate=" + typed}) << QString() << true;
    QTest::newRow("for the run, another certificate")
        << QStringList({"--trust-certificate", other}) << QString() << false;
    // The setting takes a list, and the right fingerprint stands second, so reading only the first
    // entry would fail this row.
    QTest::newRow("always, among others") << QStringList() << QString(other + ", " + typed) << true;
    QTest::newRow("always, another certificate") << QStringList() << other << false;
}

void TestQuillanRunCertificates::onlyThatCertificateGetsIn()
{
    QFETCH(QStringList, options);
    QFETCH(QString, setting);
    QFETCH(bool, sent);

    // A settings folder of the run's own, holding the setting when the row has one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt looks for its settings below this folder. It is set even for rows without a setting,
    // because the settings of the user who runs the tests could otherwise accept a certificate.
    // m_program is shared, so each row replaces the environment of the one before.
    environment.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    m_program.setEnvironment(environment);
    if (!setting.isEmpty()) {
        // writeIn() does not create folders and would abort the test without this one.
        QVERIFY(QDir().mkpath(m_dir->filePath("config/Quillan")));
        writeIn(m_dir->filePath("config/Quillan"), "Quillan.ini",
                "[save]\ntrustcertificate=" + setting.toUtf8() + "\n");
    }
    writeIn(m_dir->path(), "data.txt", "Ann;\r\n");
    const QString script = writeFormScript(m_dir->path(), m_server.url("/form").toString().toUtf8());

    const QuillanRunProgram::Ended ended = m_program.run(options + QStringList{script});

    if (sent) {
        QCOMPARE(ended.exitCode, 0);
        QCOMPARE(namesPosted(m_server, "/sent"), QStringList({"Ann"}));
        return;
    }
    // Refused before anything reached the site, saying which certificate; the record waits in its file.
    QCOMPARE(ended.exitCode, 2);
    // The refusal falls in the TLS handshake, so the server must not have seen even a GET.
    QVERIFY2(m_server.requests().isEmpty(), ended.err.constData());
    // The message shows the fingerprint in the form that --trust-certificate accepts, so it can be
    // copied from there.
    QVERIFY2(ended.err.contains("certificate SHA-256 " + m_fingerprint.toHex(':').toUpper() + " not trusted"),
             ended.err.constData());
    // The record was not sent, so it must not be taken out of the data file either.
    QCOMPARE(readAllOf(m_dir->filePath("data.txt")), QByteArray("Ann;\r\n"));
}

QTEST_GUILESS_MAIN(TestQuillanRunCertificates)
#include "tst_QuillanRunCertificates.moc"
