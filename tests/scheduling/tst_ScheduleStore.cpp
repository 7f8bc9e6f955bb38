// The schedule store against a real settings file in a temporary folder, read back through a second
// QSettings where the keys themselves matter.

#include "core/SettingsStore.h"
#include "scheduling/ScheduleStore.h"
#include "support/SettingsFile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The slot stays 0 here because the store picks the number itself and hands it back as the result
// of addSchedule. The defaults let a test name only the texts it is about.
ScheduleEntry schedule(const QString& path, const QString& interval = QStringLiteral("60"),
                       const QString& day = QStringLiteral("Mo"),
                       const QString& records = QStringLiteral("1"))
{
    return {0, path, interval, day, records};
}

// Keeps the order of the list, so comparing the result checks the order of loading as well as
// which slots are there.
template <typename Entry> QList<int> slotsOf(const QList<Entry>& entries)
{
    QList<int> numbers;
    for (const Entry& entry : entries)
        numbers.append(entry.slot);
    return numbers;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts without a settings file and numbering starts afresh.
class TestScheduleStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyStoreAndTheFirstEntries();
    void removalLeavesEmptyKeysAndNeverRenumbers();
    void removedHotFolderKeepsItsSlot();
    void clearingDeletesTheSectionAndStartsAtOne();
    void slotWithEmptyScriptPathIsNoEntry();
    void textsStayAsTyped();
    void switches_data();
    void switches();
    void switchesAreWrittenAsOneAndZero();
    void handEditedStoreLoads_data();
    void handEditedStoreLoads();

private:
    // Owns the folder of the running test; the settings file lies inside it and goes with it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Sets the shared path that SettingsFile::read and SettingsFile::write work on, as they take only
// a key. It has to be set before a test builds its SettingsStore from the same path.
void TestScheduleStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    SettingsFile::path() = m_folder->filePath(QStringLiteral("Quillan.ini"));
}

void TestScheduleStore::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder and the settings file in it, so no key
    // reaches the next test.
    m_folder.reset();
}

// Follows the first schedule and the first hot folder from the store to the keys in the file, and
// back through a new store.
void TestScheduleStore::emptyStoreAndTheFirstEntries()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    QVERIFY(store.loadSchedules().isEmpty());
    QVERIFY(store.loadHotFolders().isEmpty());
    QVERIFY(!store.loadSwitches().intervals);
    QVERIFY(!store.loadSwitches().hotFolders);

    QCOMPARE(store
                 .addSchedule(schedule(QStringLiteral("/jobs/a.qls"), QStringLiteral("15"),
                                       QStringLiteral("Tu"), QStringLiteral("3")))
                 .slot,
             1);
    QCOMPARE(store.addHotFolder(QStringLiteral("/drop")).slot, 1);

    // A key is the slot number and a letter: a for the script path, b the interval, c the day, d
    // the records. A hot folder has only the a key. Each section counts its own slots under
    // anzahl, so both first entries get slot 1.
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1a")), QStringLiteral("/jobs/a.qls"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1b")), QStringLiteral("15"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1c")), QStringLiteral("Tu"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1d")), QStringLiteral("3"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/anzahl")), QStringLiteral("1"));
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/1a")), QStringLiteral("/drop"));
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/anzahl")), QStringLiteral("1"));

    // A fresh store on the same file: what the next program start sees.
    SettingsStore nextStart(SettingsFile::path());
    const QList<ScheduleEntry> loaded = ScheduleStore(nextStart).loadSchedules();
    // The entry was added with slot 0 and loads with slot 1, because the number is taken from the
    // key.
    QCOMPARE(loaded, (QList<ScheduleEntry>{{1, QStringLiteral("/jobs/a.qls"), QStringLiteral("15"),
                                            QStringLiteral("Tu"), QStringLiteral("3")}}));
    QCOMPARE(ScheduleStore(nextStart).loadHotFolders(),
             (QList<HotFolderEntry>{{1, QStringLiteral("/drop")}}));
}

// A schedule's slot number is its lasting identity: taking one out must not shift the others, and
// its number is not given out again.
void TestScheduleStore::removalLeavesEmptyKeysAndNeverRenumbers()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    for (const char* name : {"/one.qls", "/two.qls", "/three.qls"})
        store.addSchedule(schedule(QLatin1String(name)));

    // Slots 1, 2 and 3 are taken. Removing 2 blanks its four keys and leaves anzahl at 3, so the
    // next entry gets 3 + 1 = 4 and not the free 2.
    store.removeSchedule(2);

    QCOMPARE(SettingsFile::read(QStringLiteral("list/anzahl")), QStringLiteral("3"));
    for (const char* key : {"list/2a", "list/2b", "list/2c", "list/2d"})
        QCOMPARE(SettingsFile::read(QLatin1String(key)), QString());
    QCOMPARE(slotsOf(store.loadSchedules()), (QList<int>{1, 3}));
    // List position and slot differ from here on: position 1 now holds slot 3.
    QCOMPARE(store.loadSchedules().at(1).scriptPath, QStringLiteral("/three.qls"));
    QCOMPARE(store.addSchedule(schedule(QStringLiteral("/four.qls"))).slot, 4);
    QCOMPARE(slotsOf(store.loadSchedules()), (QList<int>{1, 3, 4}));
}

// The same rule for hot folders: with slots 1 and 2 taken and 1 removed, the count stays 2 and the
// next folder gets slot 3.
void TestScheduleStore::removedHotFolderKeepsItsSlot()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    store.addHotFolder(QStringLiteral("/a"));
    store.addHotFolder(QStringLiteral("/b"));

    store.removeHotFolder(1);

    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/1a")), QString());
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/anzahl")), QStringLiteral("2"));
    QCOMPARE(store.loadHotFolders(), (QList<HotFolderEntry>{{2, QStringLiteral("/b")}}));
    QCOMPARE(store.addHotFolder(QStringLiteral("/c")).slot, 3);
}

// Clearing is the one way shown here to restart the numbering: the count is deleted along with the
// entries, whereas removing single entries keeps it.
void TestScheduleStore::clearingDeletesTheSectionAndStartsAtOne()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    // Clearing what was never there does nothing.
    store.clearSchedules();
    store.clearHotFolders();
    store.addSchedule(schedule(QStringLiteral("/one.qls")));
    store.addSchedule(schedule(QStringLiteral("/two.qls")));
    store.addHotFolder(QStringLiteral("/drop"));
    // This switch is kept in the section "save", so it shows whether clearing the two lists
    // touches anything outside them.
    store.setIntervalSwitch(true);

    store.clearSchedules();
    store.clearHotFolders();

    // No key may be left, not even anzahl: a remaining count of 2 would make the next schedule
    // slot 3 instead of 1.
    QVERIFY(settings.keys(QStringLiteral("list")).isEmpty());
    QVERIFY(settings.keys(QStringLiteral("hotlist")).isEmpty());
    QCOMPARE(SettingsFile::read(QStringLiteral("save/time")), QStringLiteral("1"));
    QVERIFY(store.loadSchedules().isEmpty());
    QCOMPARE(store.addSchedule(schedule(QStringLiteral("/again.qls"))).slot, 1);
    QCOMPARE(store.addHotFolder(QStringLiteral("/again")).slot, 1);
}

// The script path alone decides whether a slot holds an entry. Slot 1 has an interval, a day and
// records but an empty path, and is passed over; slot 2 has only a path and loads, with empty
// texts for its missing keys.
void TestScheduleStore::slotWithEmptyScriptPathIsNoEntry()
{
    SettingsFile::write(QStringLiteral("list/anzahl"), QStringLiteral("2"));
    SettingsFile::write(QStringLiteral("list/1a"), QString());
    SettingsFile::write(QStringLiteral("list/1b"), QStringLiteral("60"));
    SettingsFile::write(QStringLiteral("list/1c"), QStringLiteral("Mo"));
    SettingsFile::write(QStringLiteral("list/1d"), QStringLiteral("1"));
    SettingsFile::write(QStringLiteral("list/2a"), QStringLiteral("/two.qls")); // its other keys are missing

    SettingsStore settings(SettingsFile::path());
    QCOMPARE(ScheduleStore(settings).loadSchedules(),
             (QList<ScheduleEntry>{{2, QStringLiteral("/two.qls"), QString(), QString(), QString()}}));
}

// The store keeps the texts and does not interpret them: backslashes, the capital letters of the
// ending and the fraction in "1.5" must come back unchanged.
void TestScheduleStore::textsStayAsTyped()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    store.addSchedule(schedule(QStringLiteral("C:\\Jobs\\a.QLS"), QStringLiteral("1.5"), QStringLiteral("Sa"),
                               QStringLiteral("10")));

    // Taking the entry with value(0) yields a default entry if the list is empty, so a failed load
    // shows up as a failed comparison and not as an index out of range.
    const ScheduleEntry loaded = store.loadSchedules().value(0);
    QCOMPARE(loaded.scriptPath, QStringLiteral("C:\\Jobs\\a.QLS"));
    QCOMPARE(loaded.interval, QStringLiteral("1.5"));
    QCOMPARE(loaded.dataRecords, QStringLiteral("10"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1b")), QStringLiteral("1.5"));
}

// A switch is on only if its text, read as a number with blanks around it ignored, equals one. So
// "1.0" counts as on, while "2" and "-1" are off although they are not zero.
void TestScheduleStore::switches_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");

    QTest::newRow("1") << "1" << true;
    QTest::newRow("1.0") << "1.0" << true;
    QTest::newRow("blanks around 1") << " 1 " << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("word") << "on" << false;
}

void TestScheduleStore::switches()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    // Both switches get the same text, so each row checks the two keys against one rule. The keys
    // are written before the SettingsStore is built on the file.
    SettingsFile::write(QStringLiteral("save/time"), value);
    SettingsFile::write(QStringLiteral("save/hot"), value);

    SettingsStore settings(SettingsFile::path());
    const ScheduleStore::Switches switches = ScheduleStore(settings).loadSwitches();
    QCOMPARE(switches.intervals, on);
    QCOMPARE(switches.hotFolders, on);
}

// The two switches are set to opposite values and then swapped, so writing one under the other's
// key would be noticed in either round.
void TestScheduleStore::switchesAreWrittenAsOneAndZero()
{
    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    store.setIntervalSwitch(true);
    store.setHotFolderSwitch(false);
    QCOMPARE(SettingsFile::read(QStringLiteral("save/time")), QStringLiteral("1"));
    QCOMPARE(SettingsFile::read(QStringLiteral("save/hot")), QStringLiteral("0"));

    store.setIntervalSwitch(false);
    store.setHotFolderSwitch(true);
    QCOMPARE(SettingsFile::read(QStringLiteral("save/time")), QStringLiteral("0"));
    QCOMPARE(SettingsFile::read(QStringLiteral("save/hot")), QStringLiteral("1"));
}

// The count limits which slots load, and the next slot is the count plus one. With "3", slot 7 is
// ignored and the new entry gets 4. With "2.5" the fraction is dropped: the limit is 2, only slot
// 1 loads, and 3 comes next.
void TestScheduleStore::handEditedStoreLoads_data()
{
    QTest::addColumn<QString>("anzahl");
    QTest::addColumn<QList<int>>("loaded");
    QTest::addColumn<int>("nextSlot");

    // Slots 1, 3 and 7 hold entries, and a key with a leading zero that names no slot.
    QTest::newRow("count 7") << "7" << QList<int>{1, 3, 7} << 8;
    QTest::newRow("count below a slot") << "3" << QList<int>{1, 3} << 4;
    // Text that is no number and a negative count both act as zero: nothing loads, though the keys
    // are there, and numbering starts at 1.
    QTest::newRow("count no number") << "many" << QList<int>{} << 1;
    QTest::newRow("count negative") << "-4" << QList<int>{} << 1;
    QTest::newRow("count with fraction") << "2.5" << QList<int>{1} << 3;
    // The next slot, 1000000001, still fits into an int.
    QTest::newRow("count of a billion") << "1000000000" << QList<int>{1, 3, 7} << 1000000001;
}

void TestScheduleStore::handEditedStoreLoads()
{
    QFETCH(QString, anzahl);
    QFETCH(QList<int>, loaded);
    QFETCH(int, nextSlot);
    SettingsFile::write(QStringLiteral("list/anzahl"), anzahl);
    // If "05a" were taken for slot 5, the rows with a count of 7 or more would load 1, 3, 5 and 7.
    for (const char* key : {"list/1a", "list/3a", "list/7a", "list/05a"})
        SettingsFile::write(QLatin1String(key), QStringLiteral("/job.qls"));
    // Entries that no tick can use still load: the scheduler passes them over.
    SettingsFile::write(QStringLiteral("list/3b"), QStringLiteral("often"));
    SettingsFile::write(QStringLiteral("list/3c"), QStringLiteral("Someday"));

    SettingsStore settings(SettingsFile::path());
    ScheduleStore store(settings);
    // Only the keys present are read, not every number up to the count, which would take hours.
    QCOMPARE(slotsOf(store.loadSchedules()), loaded);
    // Comes after the check of the loaded slots, since the added entry would otherwise be among
    // them.
    QCOMPARE(store.addSchedule(schedule(QStringLiteral("/new.qls"))).slot, nextSlot);
}

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestScheduleStore)
#include "tst_ScheduleStore.moc"
