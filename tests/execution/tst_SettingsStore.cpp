#include "execution/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/// The store against a real INI file in a temporary folder, read back as text where the file's shape
/// matters to whoever else looks at it.
class tst_SettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingKeyReadsEmpty();
    void writesSectionAndKeyIntoTheFile();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void removeSectionDeletesOnlyThatSection();
    void secondStoreSeesWritesAtOnce();
    void handEditedCommasReadAsWritten();

private:
    QString fileText() const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_SettingsStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder->path());
}

void tst_SettingsStore::cleanup()
{
    m_folder.reset();
}

void tst_SettingsStore::handEditedCommasReadAsWritten()
{
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("Quillan"))));
    QFile file(m_folder->filePath(QStringLiteral("Quillan/Quillan.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[save]\ntrustcertificate=ab:cd, ef01\n");
    file.close();

    QCOMPARE(SettingsStore().value(QStringLiteral("save"), QStringLiteral("trustcertificate")),
             QStringLiteral("ab:cd, ef01"));
}

QString tst_SettingsStore::fileText() const
{
    QFile file(m_folder->filePath(QStringLiteral("Quillan/Quillan.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void tst_SettingsStore::missingKeyReadsEmpty()
{
    SettingsStore store;
    QCOMPARE(store.value(QStringLiteral("save"), QStringLiteral("state")), QString());
}

void tst_SettingsStore::writesSectionAndKeyIntoTheFile()
{
    SettingsStore store;
    QCOMPARE(store.fileName(), m_folder->filePath(QStringLiteral("Quillan/Quillan.ini")));

    store.setValue(QStringLiteral("save"), QStringLiteral("state"), QStringLiteral("1"));
    store.setValue(QStringLiteral("list"), QStringLiteral("1a"), QStringLiteral("job.qls"));
    store.setValue(QStringLiteral("hotlist"), QStringLiteral("anzahl"), QStringLiteral("3"));

    // On disk before the store goes away: every write is synced at once.
    const QString text = fileText();
    QVERIFY2(text.contains(QLatin1String("[save]\nstate=1\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[list]\n1a=job.qls\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[hotlist]\nanzahl=3\n")), qPrintable(text));

    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("1a")), QStringLiteral("job.qls"));
    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("1b")), QString());
}

void tst_SettingsStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("separators") << QStringLiteral("a=b;c/d\\e, f");
    QTest::newRow("windows path") << QStringLiteral("C:\\Scripts\\job.qls");
    QTest::newRow("non-ASCII") << QStringLiteral("Hotfolder auswählen: Größe €");
    QTest::newRow("quotes and blanks") << QStringLiteral("  \"quoted\" # not a comment ");
    QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
    QTest::newRow("empty") << QString();
}

void tst_SettingsStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    {
        SettingsStore writer;
        writer.setValue(QStringLiteral("list"), QStringLiteral("1a"), value);
    }
    // A fresh store reads the file itself, not a cache of the writer.
    SettingsStore reader;
    QCOMPARE(reader.value(QStringLiteral("list"), QStringLiteral("1a")), value);
}

void tst_SettingsStore::removeSectionDeletesOnlyThatSection()
{
    SettingsStore store;
    store.setValue(QStringLiteral("list"), QStringLiteral("anzahl"), QStringLiteral("2"));
    store.setValue(QStringLiteral("list"), QStringLiteral("1a"), QStringLiteral("one.qls"));
    store.setValue(QStringLiteral("list"), QStringLiteral("2a"), QStringLiteral("two.qls"));
    store.setValue(QStringLiteral("save"), QStringLiteral("time"), QStringLiteral("1"));
    QStringList keys = store.keys(QStringLiteral("list"));
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("1a"), QStringLiteral("2a"), QStringLiteral("anzahl")}));

    store.removeSection(QStringLiteral("list"));

    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("anzahl")), QString());
    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("2a")), QString());
    QVERIFY(store.keys(QStringLiteral("list")).isEmpty());
    QCOMPARE(store.value(QStringLiteral("save"), QStringLiteral("time")), QStringLiteral("1"));
    const QString text = fileText();
    QVERIFY2(!text.contains(QLatin1String("[list]")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("one.qls")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[save]\ntime=1\n")), qPrintable(text));
}

void tst_SettingsStore::secondStoreSeesWritesAtOnce()
{
    SettingsStore first;
    SettingsStore second;
    QCOMPARE(second.value(QStringLiteral("save"), QStringLiteral("hot")), QString());

    first.setValue(QStringLiteral("save"), QStringLiteral("hot"), QStringLiteral("1"));
    QCOMPARE(second.value(QStringLiteral("save"), QStringLiteral("hot")), QStringLiteral("1"));

    second.removeSection(QStringLiteral("save"));
    QCOMPARE(first.value(QStringLiteral("save"), QStringLiteral("hot")), QString());
}

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
