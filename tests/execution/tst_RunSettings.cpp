/*
 * Checks how a run's settings come out of an INI file. Each row gives the lines to store and the
 * seven texts expected back; the test writes the lines with QSettings into a fresh temporary file,
 * reads that file through SettingsStore and RunSettings::read, and flattens the result with
 * fields(). The comparison goes by position, so the order in fields() and in the expected lists
 * must change together.
 */
#include "core/SettingsStore.h"
#include "execution/page/CertificateTrust.h"
#include "execution/run/RunSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

/// What a run takes from the settings file, each key by its one rule, as every program reads it.
class TestRunSettings : public QObject
{
    Q_OBJECT

private slots:
    void readFromTheFile_data();
    void readFromTheFile();
};

namespace {

// Spelled as CertificateTrust::fingerprintText gives it back, in capitals with colons, so one
// constant serves as the written value and as the expected text.
const QString Fingerprint = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                                           "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");

/// The fields that a case looks at, as text, so that a row names them side by side.
QStringList fields(const RunSettings& run)
{
    QStringList trusted;
    for (const QByteArray& fingerprint : run.trustedCertificates)
        trusted.append(CertificateTrust::fingerprintText(fingerprint));
    return {QString::number(run.pageTimeoutSeconds),
            QString::number(run.elementWaitMs),
            trusted.join(QLatin1Char(' ')),
            run.notFingerprints.join(QLatin1Char(' ')),
            QString::number(run.pages),
            run.keepsJournal ? QStringLiteral("journal") : QStringLiteral("no journal"),
            run.errorMarks == RunSettings::defaultErrorMarks() ? QStringLiteral("default marks")
                                                               : run.errorMarks};
}

} // namespace

void TestRunSettings::readFromTheFile_data()
{
    QTest::addColumn<QStringList>("written"); // "section/key=value"
    QTest::addColumn<QStringList>("expected");

    const QStringList defaults{"60", "5000", "", "", "1", "journal", "default marks"};
    QTest::newRow("nothing set: the defaults") << QStringList{} << defaults;
    // The element wait is written in seconds and held in milliseconds, so 2.5 becomes 2500, while
    // the page timeout stays in seconds. The blanks around the error mark are trimmed.
    QTest::newRow("every key set")
        << QStringList{"save/pagetimeout=90", "save/elementwait=2.5", "save/trustcertificate=" + Fingerprint,
                       "save/pages=4",        "save/journal=1",       "save/errormarks= .bad "}
        << QStringList{"90", "2500", Fingerprint, "", "4", "journal", ".bad"};
    QTest::newRow("no numbers: the defaults")
        << QStringList{"save/pagetimeout=soon", "save/elementwait=-1", "save/pages=many"} << defaults;
    QTest::newRow("a wait of 0: none for elements, the default for pages")
        << QStringList{"save/pagetimeout=0", "save/elementwait=0"}
        << QStringList{"60", "0", "", "", "1", "journal", "default marks"};
    QTest::newRow("pages held within their limits")
        << QStringList{"save/pages=40"}
        << QStringList{"60", "5000", "", "", "16", "journal", "default marks"};
    // The 0 counts with blanks around it too. Marks turned off come out as an empty text, which
    // fields() keeps apart from "default marks".
    QTest::newRow("0 turns the journal and the marks off")
        << QStringList{"save/journal= 0 ", "save/errormarks=0"}
        << QStringList{"60", "5000", "", "", "1", "no journal", ""};
    // One bad piece does not spoil the list: the fingerprint before the semicolon is still taken.
    QTest::newRow("a piece that is no fingerprint is named")
        << QStringList{"save/trustcertificate=" + Fingerprint + ";nonsense"}
        << QStringList{"60", "5000", Fingerprint, "nonsense", "1", "journal", "default marks"};
}

void TestRunSettings::readFromTheFile()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Quillan.ini"));
    {
        // The inner block matters: QSettings writes its pending changes to the file at the latest
        // when it is destroyed, and the store must find them there.
        QSettings settings(file, QSettings::IniFormat);
        for (const QString& line : written) {
            // Cut at the first '=', so a value may hold further ones.
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            settings.setValue(line.left(equals), line.mid(equals + 1));
        }
    }
    const SettingsStore store(file);
    QCOMPARE(fields(RunSettings::read(store)), expected);
}

QTEST_GUILESS_MAIN(TestRunSettings)
#include "tst_RunSettings.moc"
