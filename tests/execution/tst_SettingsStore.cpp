/*
 * Checks a settings store from three sides: what the writing store answers, what another store on
 * the same path answers, and which bytes lie on disk. QtTest runs init() and cleanup() around each
 * test function, and around each data row where a matching _data() function supplies rows. The
 * tests therefore share only m_folder, from which path() is built. The later tests turn to
 * trouble: content a rewrite would lose, a folder that refuses writes, and a path holding
 * something that cannot be used as a settings file.
 */
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

/// The store against a real INI file in a temporary folder, read back as text where the file's shape
/// matters to whoever else looks at it.
class TestSettingsStore : public QObject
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
    void storeOnAFileOfItsOwn();
    void damagedFileIsCopiedAsideFirst_data();
    void damagedFileIsCopiedAsideFirst();
    void failedWriteIsReported();
    void fileThatIsNoSettingsFileIsNotOpened_data();
    void fileThatIsNoSettingsFileIsNotOpened();

private:
    QString fileText() const;
    // Valid only between init() and cleanup(), as it dereferences m_folder. The Quillan subfolder
    // does not exist at first: tests that place a file by hand create it, the others leave that to
    // the store.
    QString path() const { return m_folder->filePath(QStringLiteral("Quillan/Quillan.ini")); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSettingsStore::init()
{
    // A new folder for each run, so no row finds a file left by the row before it.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestSettingsStore::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder and its content. The stores are locals of
    // the test functions and are gone by now.
    m_folder.reset();
}

void TestSettingsStore::handEditedCommasReadAsWritten()
{
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("Quillan"))));
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The comma stands unquoted, as a person would type it. QSettings on its own reads such a
    // value as a list of two strings, "ab:cd" and "ef01", losing the text as written.
    file.write("[save]\ntrustcertificate=ab:cd, ef01\n");
    file.close();

    QCOMPARE(SettingsStore(path()).value(SettingKeys::TrustedCertificates), QStringLiteral("ab:cd, ef01"));
}

QString TestSettingsStore::fileText() const
{
    // Opened without the Text flag, so line ends arrive as they are on disk and the "\n" in the
    // expected strings is matched exactly.
    QFile file(path());
    // A file that cannot be opened reads as empty text. A check that something is absent would
    // then pass by itself, so pair it with one for text that must be present.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestSettingsStore::missingKeyReadsEmpty()
{
    SettingsStore store(path());
    // A null and an empty QString compare equal, so this does not tell a missing key from one
    // stored with empty text.
    QCOMPARE(store.value(QStringLiteral("save"), QStringLiteral("state")), QString());
}

void TestSettingsStore::writesSectionAndKeyIntoTheFile()
{
    SettingsStore store(path());
    QCOMPARE(store.fileName(), path());

    store.setValue(QStringLiteral("save"), QStringLiteral("state"), QStringLiteral("1"));
    store.setValue(QStringLiteral("list"), QStringLiteral("1a"), QStringLiteral("job.qls"));
    store.setValue(QStringLiteral("hotlist"), QStringLiteral("anzahl"), QStringLiteral("3"));

    // On disk before the store goes away: every write is synced at once.
    const QString text = fileText();
    // Matching header and key as one string also proves that the key stands directly under its
    // section, with no blanks around the equals sign.
    QVERIFY2(text.contains(QLatin1String("[save]\nstate=1\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[list]\n1a=job.qls\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[hotlist]\nanzahl=3\n")), qPrintable(text));

    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("1a")), QStringLiteral("job.qls"));
    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("1b")), QString());
}

void TestSettingsStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Each of these characters can mean something in an INI file: key separator, comment, escape,
    // list.
    QTest::newRow("separators") << QStringLiteral("a=b;c/d\\e, f");
    QTest::newRow("windows path") << QStringLiteral("C:\\Scripts\\job.qls");
    QTest::newRow("non-ASCII") << QStringLiteral("Hotfolder auswählen: Größe €");
    // Blanks at either end are trimmed from an unquoted INI value, so they survive only if the
    // writer protects them.
    QTest::newRow("quotes and blanks") << QStringLiteral("  \"quoted\" # not a comment ");
    // QSettings uses a leading @ to mark encoded variants; plain text that starts this way must
    // still come back as text.
    QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
    QTest::newRow("empty") << QString();
    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // joined, it would read as \x01d.
    QTest::newRow("control characters and line breaks") << QStringLiteral("a\tb\r\nc\x01"
                                                                          "d\x7f");
}

void TestSettingsStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    {
        SettingsStore writer(path());
        writer.setValue(QStringLiteral("list"), QStringLiteral("1a"), value);
    }
    // A fresh store reads the file itself, not a cache of the writer.
    SettingsStore reader(path());
    QCOMPARE(reader.value(QStringLiteral("list"), QStringLiteral("1a")), value);
    // What the store writes itself reads back as it stands: no damage to copy aside.
    QVERIFY2(reader.damageNote().isEmpty(), qPrintable(reader.damageNote()));
}

void TestSettingsStore::removeSectionDeletesOnlyThatSection()
{
    SettingsStore store(path());
    store.setValue(QStringLiteral("list"), QStringLiteral("anzahl"), QStringLiteral("2"));
    store.setValue(QStringLiteral("list"), QStringLiteral("1a"), QStringLiteral("one.qls"));
    store.setValue(QStringLiteral("list"), QStringLiteral("2a"), QStringLiteral("two.qls"));
    store.setValue(QStringLiteral("save"), QStringLiteral("time"), QStringLiteral("1"));
    QStringList keys = store.keys(QStringLiteral("list"));
    // Sorted so that the test does not depend on the order in which keys() lists them.
    keys.sort();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(keys, (QStringList{QStringLiteral("1a"), QStringLiteral("2a"), QStringLiteral("anzahl")}));

    store.removeSection(QStringLiteral("list"));

    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("anzahl")), QString());
    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("2a")), QString());
    QVERIFY(store.keys(QStringLiteral("list")).isEmpty());
    QCOMPARE(store.value(QStringLiteral("save"), QStringLiteral("time")), QStringLiteral("1"));
    const QString text = fileText();
    // The header has to go too, not just the keys beneath it.
    QVERIFY2(!text.contains(QLatin1String("[list]")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("one.qls")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[save]\ntime=1\n")), qPrintable(text));
}

void TestSettingsStore::secondStoreSeesWritesAtOnce()
{
    SettingsStore first(path());
    SettingsStore second(path());
    // Reading before the write gives the second store the chance to hold on to an old state, which
    // the next check would expose.
    QCOMPARE(second.value(QStringLiteral("save"), QStringLiteral("hot")), QString());

    first.setValue(QStringLiteral("save"), QStringLiteral("hot"), QStringLiteral("1"));
    QCOMPARE(second.value(QStringLiteral("save"), QStringLiteral("hot")), QStringLiteral("1"));

    // Now the other way round: the first store must notice the removal of a key it wrote itself.
    second.removeSection(QStringLiteral("save"));
    QCOMPARE(first.value(QStringLiteral("save"), QStringLiteral("hot")), QString());
}

void TestSettingsStore::storeOnAFileOfItsOwn()
{
    // Typed keys: their defaults where nothing is stored, their limits where a hand edit overshot.
    SettingsStore store(path());
    QCOMPARE(store.value(SettingKeys::PageTimeout), QStringLiteral("60"));
    QVERIFY(!store.isOn(SettingKeys::IntervalsActive));
    QVERIFY(store.setOn(SettingKeys::IntervalsActive, true));
    QVERIFY(store.isOn(SettingKeys::IntervalsActive));
    // The negative count is accepted as a write, yet wholeNumber() answers 0, not -4.
    QVERIFY(store.setValue(SettingKeys::ScheduleCount, QStringLiteral("-4")));
    QCOMPARE(store.wholeNumber(SettingKeys::ScheduleCount), 0);
    QVERIFY(fileText().contains(QLatin1String("[save]\ntime=1\n")));
    QVERIFY(store.damageNote().isEmpty());
}

void TestSettingsStore::damagedFileIsCopiedAsideFirst_data()
{
    QTest::addColumn<QByteArray>("found");
    QTest::addColumn<bool>("damaged"); // the next write would not give the file back as it stands

    QTest::newRow("a broken section line")
        << QByteArray("[list]\nanzahl=2\n1a=/one.qls\n[hotlist\n1a=/drop\n") << true;
    // QByteArrayLiteral takes its length from the literal. The plain constructor would stop at the
    // \0 and drop the rest, including the 2a line.
    QTest::newRow("random bytes inside a section")
        << QByteArrayLiteral("[list]\nanzahl=2\n1a=/one.qls\n\x8f\xa3\x11z\0q\x02\n2a=/two.qls\n") << true;
    QByteArray noise(4096, '\0');
    // The fixed seed yields the same bytes on each run; 4096 bytes are filled as 1024 numbers of
    // four bytes.
    QRandomGenerator bytes(7);
    bytes.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("a whole file of random bytes") << noise << true;
    // In UTF-8, 0xE9 announces a sequence of three bytes, but a full stop follows, so the value
    // cannot be decoded.
    QTest::newRow("a value that is no UTF-8") << QByteArray("[list]\nanzahl=1\n1a=/caf\xe9.qls\n") << true;
    QTest::newRow("a line that is no key")
        << QByteArray("[list]\nanzahl=2\nschedules below\n1a=/one.qls\n") << true;
    // Perfectly readable, but counted as damaged, because a rewrite would not keep the comment.
    QTest::newRow("a comment") << QByteArray("[list]\n; by hand\nanzahl=1\n1a=/one.qls\n") << true;
    QTest::newRow("a key twice") << QByteArray("[list]\n1a=/one.qls\n1a=/two.qls\n") << true;

    // The e is spelled \x65 because a plain e would be taken as a further digit of \x9f.
    QTest::newRow("blank lines, blanks, CR LF, a byte order mark, UTF-8")
        << QByteArray("\xef\xbb\xbf[list]\r\n\r\n  anzahl = 1\r\n\t1a=/Gr\xc3\xb6\xc3\x9f\x65.qls\r\n")
        << false;
    // A repeated key counts only within one section, so the three anzahl lines do not clash.
    QTest::newRow("keys before the first section, a key in two sections")
        << QByteArray("anzahl=1\n[list]\nanzahl=1\n[hotlist]\nanzahl=0\n") << false;
}

void TestSettingsStore::damagedFileIsCopiedAsideFirst()
{
    QFETCH(QByteArray, found);
    QFETCH(bool, damaged);
    QDir().mkpath(QFileInfo(path()).path());
    QVERIFY(writeWhole(path(), found));

    SettingsStore store(path());
    // Another program that finds the file as it was (quillan-run, which writes nothing) makes no second copy.
    const QString secondNote = SettingsStore(path()).damageNote();
    // Written only after both stores have looked at the file, since this changes what a later
    // store would find.
    QVERIFY(store.setValue(QStringLiteral("list"), QStringLiteral("3a"), QStringLiteral("/three.qls")));

    const QStringList copies =
        QDir(QFileInfo(path()).path()).entryList({QStringLiteral("Quillan.ini.damaged-*")}, QDir::Files);
    // The undamaged rows all hold anzahl=1 under [list], so a fresh store reading 1 shows that the
    // write of 3a kept what was there.
    if (!damaged) {
        QVERIFY2(store.damageNote().isEmpty(), qPrintable(store.damageNote()));
        QVERIFY(copies.isEmpty());
        QCOMPARE(SettingsStore(path()).value(QStringLiteral("list"), QStringLiteral("anzahl")),
                 QStringLiteral("1"));
        return;
    }
    // The note names both files; the copy holds the file as it was found, byte for byte.
    QVERIFY2(store.damageNote().contains(path()), qPrintable(store.damageNote()));
    // One copy, although two stores met the damage. A failing QCOMPARE leaves the function, so
    // first() below is not reached with an empty list.
    QCOMPARE(copies.size(), 1);
    const QString copy = QFileInfo(path()).path() + QLatin1Char('/') + copies.first();
    QVERIFY(store.damageNote().contains(copy));
    QCOMPARE(readAllOf(copy), found);
    QCOMPARE(secondNote, store.damageNote());
}

void TestSettingsStore::failedWriteIsReported()
{
    ReadOnlyFolder folder(m_folder->filePath(QStringLiteral("locked")));
    // Without a lock that holds, the second write would succeed and the test would fail through no
    // fault of the store.
    if (!folder.canLock())
        QSKIP("no folder can be made read-only here");
    SettingsStore store(folder.path() + QStringLiteral("/Quillan.ini"));
    // This write succeeds before the lock, so the failure that follows comes from the lock and not
    // from a bad path.
    QVERIFY(store.setValue(QStringLiteral("save"), QStringLiteral("hot"), QStringLiteral("1")));
    QVERIFY(folder.lock());

    QVERIFY(!store.setValue(QStringLiteral("save"), QStringLiteral("time"), QStringLiteral("1")));
    QVERIFY(store.writeFailureNote().contains(store.fileName()));
    // Not lost while the program runs.
    QCOMPARE(store.value(QStringLiteral("save"), QStringLiteral("time")), QStringLiteral("1"));
}

void TestSettingsStore::fileThatIsNoSettingsFileIsNotOpened_data()
{
    QTest::addColumn<bool>("pipe"); // a named pipe; otherwise a large sparse file
    QTest::addColumn<QString>("why");
    QTest::newRow("a named pipe") << true << "it is not a regular file";
    QTest::newRow("a file of 64 MB") << false << "it is larger than 16 MB";
}

void TestSettingsStore::fileThatIsNoSettingsFileIsNotOpened()
{
    QFETCH(bool, pipe);
    QFETCH(QString, why);
    QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
    if (pipe) {
#if defined(Q_OS_UNIX)
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
#else
        // Skips this row only; the row with the large file still runs.
        QSKIP("no named pipes here");
#endif
    } else {
        QFile huge(path());
        // resize() sets the length to 64 * 1,048,576 = 67,108,864 bytes without writing that much
        // data. The file closes at the end of this block, before the store looks at it.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(64) << 20));
    }

    // Opening a pipe would wait for a writer for good: the store does not open it.
    SettingsStore store(path());

    QVERIFY2(store.damageNote().contains(path() + QStringLiteral(" cannot be used: ") + why),
             qPrintable(store.damageNote()));
    // With no usable file, typed keys fall back to their default text.
    QCOMPARE(store.value(SettingKeys::PageTimeout), QString(SettingKeys::PageTimeout.defaultText));
    // A change holds while the program runs, and says that it reached no file.
    QVERIFY(!store.setValue(QStringLiteral("list"), QStringLiteral("1a"), QStringLiteral("/one.qls")));
    QCOMPARE(store.value(QStringLiteral("list"), QStringLiteral("1a")), QStringLiteral("/one.qls"));
    QCOMPARE(store.keys(QStringLiteral("list")), QStringList{QStringLiteral("1a")});
    // Same pattern as the write: false because no file was changed, while the section is gone from
    // memory.
    QVERIFY(!store.removeSection(QStringLiteral("list")));
    QVERIFY(store.keys(QStringLiteral("list")).isEmpty());
    QVERIFY(store.writeFailureNote().contains(path()));
    // What stood there is left as it was.
    const QFileInfo after(path());
    // isFile() is true only for a regular file, so for the pipe this proves that no ordinary file
    // was put in its place.
    QCOMPARE(after.isFile(), !pipe);
    if (!pipe)
        QCOMPARE(after.size(), qint64(64) << 20);
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
