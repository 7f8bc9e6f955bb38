// The schedule window against a real settings file, wired to the main window as the program start
// wires it; the file and folder dialogs, the message boxes and the clock are stood in for.

#include "ControlCaption.h"
#include "TestProgram.h"
#include "execution/page/EngineSetup.h"
#include "scheduling/HotFolderWatcher.h"
#include "scheduling/IntervalScheduler.h"
#include "scheduling/ScheduleOwnership.h"
#include "shell/Twips.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// The text expected in the box for each refused input, whichever field is at fault. The tests
// compare the whole list of boxes with it, so a second box fails them too.
const QString Refusal = QStringLiteral("Please correct your input!");

/// The program after start-up, with its schedule window.
struct Started : TestProgram
{
    // Reads SettingsFile::path() at the moment of construction, so a test that needs another path,
    // stored values or a lock that is already taken must arrange them first. A second Started on
    // the same path acts as a restart of the program.
    Started() : TestProgram(SettingsFile::path())
    {
        addScheduleWindow();
        form.start();
    }

    // Finds a control by its object name and type together. findChild gives null when either does
    // not match, and the callers dereference the result directly, so the names used here must
    // equal the window's object names exactly.
    template <typename T> T* in(const char* name) const
    {
        return schedule->findChild<T*>(QLatin1String(name));
    }
    QTreeWidget* list(const char* name) const { return in<QTreeWidget>(name); }
    // Sends the click straight to the button, so a test need not show the schedule window first.
    void click(const char* name) const { QTest::mouseClick(in<QAbstractButton>(name), Qt::LeftButton); }
    // Replaces the whole content in one step. No keystrokes are sent, so textEdited is not
    // emitted.
    void type(const char* name, const QString& text) const { in<QLineEdit>(name)->setText(text); }

    /// Fills the interval inputs and presses "Add".
    void addSchedule(const QString& path, const QString& interval = QStringLiteral("60"),
                     const QString& day = QStringLiteral("Su"), const QString& records = QStringLiteral("1"))
    {
        type("Text2", path);
        type("Text3", interval);
        // The box is not editable, so this selects the item with that text; a text that is not
        // among the seven days would leave the earlier choice in place without a word.
        in<QComboBox>("Co")->setCurrentText(day);
        type("Text4", records);
        // The press comes last because all four inputs have to be filled by then.
        click("Command3");
    }
};

// Gives one string per row, its columns joined by a bar: "/second.qls|5|We|1" is path, interval,
// day and records. A list with one column gives the bare text, and an empty list gives no strings.
// The slot number kept in the item's data does not appear here and has to be checked apart.
QStringList rowTexts(const QTreeWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        QStringList columns;
        for (int column = 0; column < list->columnCount(); ++column)
            columns.append(item->text(column));
        rows.append(columns.join(QLatin1Char('|')));
    }
    return rows;
}

// Presses Delete on the given row, or with nothing selected when `row` is negative. Clearing the
// selection leaves the list's current item as it is, so the negative case shows that deleting goes
// by what is selected.
void pressDelete(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (row >= 0)
        list->setCurrentItem(list->topLevelItem(row));
    else
        list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete, modifiers);
}

} // namespace

// Tests of the schedule window that each build their own Started over a fresh folder. What they
// check after a change is mostly threefold: the row on screen, the keys in the settings file and
// the entry held by the scheduler or the watcher must agree.
class TestForm2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWithEmptyStore();
    // Qt Test calls a slot ending in "_data" to fill the table for the slot of the same name,
    // which then runs once per row, with init() and cleanup() around each row.
    void controlsArePlacedAsLaidOut_data();
    void controlsArePlacedAsLaidOut();
    void addAcceptsOrRefuses_data();
    void addAcceptsOrRefuses();
    void openPutsTheChosenScriptIntoTheBox();
    void deleteBySlotAndRestart();
    void clearEmptiesListAndSection();
    void hotFolders();
    void activateIsStoredAtOnce_data();
    void activateIsStoredAtOnce();
    void okKeepsTheContents();
    void runDueDuringAnotherRunStartsAfterItOnce();
    void anotherProcessRunningTheSchedulesIsShown();
    void changeTheSettingsFileDoesNotTakeIsSaid();

private:
    // Shared by all tests, so its pages are set up once and its record of requests is cleared
    // before each test.
    TestHttpServer m_server;
    // Held by pointer so that it can be replaced between tests; destroying the object removes the
    // folder with the settings file and scripts in it.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs once before the tests; if the server cannot listen, Qt Test runs none of them.
void TestForm2::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/due"), "<html><body>due</body></html>");
    // The address that keeps a run busy in runDueDuringAnotherRunStartsAfterItOnce, until that
    // test asks the run to stop.
    m_server.setStalled(QStringLiteral("/stalled"));
}

// Runs before each test and each data row, so no row sees what another one stored.
void TestForm2::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // path() hands out a reference to shared state, and this assignment redirects every later
    // read. The file itself is not created here, so a program started next finds an empty store.
    SettingsFile::path() = m_folder->filePath(QStringLiteral("Quillan.ini"));
    // Request counts start from zero for each test. The pages set in initTestCase() have to
    // outlast this call, as the run test depends on them.
    m_server.clear();
}

// By now the test's local program has been destroyed, so the folder is not removed from under it.
void TestForm2::cleanup()
{
    m_folder.reset();
}

void TestForm2::firstStartWithEmptyStore()
{
    Started program;
    Form2& schedule = *program.schedule;

    QVERIFY(schedule.isHidden());
    QCOMPARE(schedule.windowTitle(), QStringLiteral("Schedule"));
    // A twip is 1/1440 inch, so the width of 6840 twips is 4.75 inches. The expected size goes
    // through Twips::toPixels as well, so no pixel count is fixed here.
    QCOMPARE(schedule.size(), QSize(Twips::toPixels(6840), Twips::toPixels(8190)));
    // Without a close button the window is put away by its OK button, as okKeepsTheContents does.
    QVERIFY(!schedule.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!schedule.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(program.list("List1")->topLevelItemCount(), 0);
    QCOMPARE(program.list("List2")->topLevelItemCount(), 0);
    QVERIFY(!program.in<QCheckBox>("Check1")->isChecked());
    QVERIFY(!program.in<QCheckBox>("Check2")->isChecked());
    auto* days = program.in<QComboBox>("Co");
    QCOMPARE(days->currentText(), QStringLiteral("Su"));
    QStringList items;
    for (int index = 0; index < days->count(); ++index)
        items.append(days->itemText(index));
    // These abbreviations are more than captions: the chosen one is stored as it stands, as "Th"
    // is under "list/1c" in addAcceptsOrRefuses.
    QCOMPARE(items, (QStringList{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}));
    QVERIFY(!days->isEditable());
    QCOMPARE(program.in<QLineEdit>("Text3")->text(), QStringLiteral("60"));
    QCOMPARE(program.in<QLineEdit>("Text4")->text(), QStringLiteral("1"));
    QCOMPARE(program.in<QLineEdit>("Text2")->text(), QString());
    QCOMPARE(program.in<QLineEdit>("Text3")->toolTip(),
             QStringLiteral("Each x minutes y records will be added to the WebForm"));
    QCOMPARE(program.in<QCheckBox>("Check1")->toolTip(), QStringLiteral("Activate interval schedule"));
    QCOMPARE(program.list("List1")->headerItem()->text(3), QStringLiteral("Data records"));
    QCOMPARE(program.list("List2")->headerItem()->text(0), QStringLiteral("HotFolder Path"));
    // Both timers belong to the service behind the window, not to the window, and are found by
    // object name.
    auto* intervalTimer = program.schedule->service().findChild<QTimer*>(QStringLiteral("Timer"));
    auto* hotTimer = program.schedule->service().findChild<QTimer*>(QStringLiteral("hot"));
    // With both boxes unticked neither timer may run, though their periods are already set: 60000
    // ms is one minute and 10000 ms is ten seconds.
    QVERIFY(!intervalTimer->isActive());
    QVERIFY(!hotTimer->isActive());
    QCOMPARE(intervalTimer->interval(), 60000);
    QCOMPARE(hotTimer->interval(), 10000);
    // Nothing is written by merely starting.
    QCOMPARE(SettingsFile::read(QStringLiteral("save/time")), QStringLiteral("<missing>"));
}

void TestForm2::controlsArePlacedAsLaidOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("placeInTwips"); // relative to its frame, or to the window
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");

    const char* sans = "MS Sans Serif";
    const char* courier = "Courier New";
    // Only the two frames are bold. Qt widgets inherit the font of their parent, so the rows with
    // false for the controls inside a frame also check that its bold type is not passed on to
    // them.
    QTest::newRow("Frame1") << "Frame1"
                            << "Interval" << QRect(30, 0, 6765, 4875) << sans << true;
    QTest::newRow("Check1") << "Check1"
                            << "Activate" << QRect(5670, 120, 1005, 255) << sans << false;
    QTest::newRow("List1") << "List1"
                           << "" << QRect(90, 390, 6585, 2985) << sans << false;
    QTest::newRow("Command4") << "Command4"
                              << "Clear" << QRect(4020, 3420, 1305, 315) << sans << false;
    QTest::newRow("Command3") << "Command3"
                              << "Add" << QRect(5370, 3420, 1305, 315) << sans << false;
    QTest::newRow("Label3") << "Label3"
                            << "Day:" << QRect(1290, 3870, 1275, 285) << sans << false;
    QTest::newRow("Co") << "Co"
                        << "Su" << QRect(1650, 3810, 795, 315) << sans << false;
    QTest::newRow("Label4") << "Label4"
                            << "Interval / min.:" << QRect(2760, 3900, 1275, 285) << sans << false;
    QTest::newRow("Text3") << "Text3"
                           << "60" << QRect(3810, 3810, 825, 300) << courier << false;
    QTest::newRow("Label5") << "Label5"
                            << "Data records:" << QRect(4830, 3900, 1275, 285) << sans << false;
    QTest::newRow("Text4") << "Text4"
                           << "1" << QRect(5850, 3810, 825, 300) << courier << false;
    QTest::newRow("Label2") << "Label2"
                            << "Script path:" << QRect(90, 3930, 915, 285) << sans << false;
    QTest::newRow("Text2") << "Text2"
                           << "" << QRect(90, 4140, 6585, 330) << courier << false;
    QTest::newRow("Command2") << "Command2"
                              << "Open" << QRect(5550, 4500, 1125, 315) << sans << false;
    QTest::newRow("Frame2") << "Frame2"
                            << "Hotfolder" << QRect(30, 4920, 6765, 2910) << sans << true;
    QTest::newRow("Check2") << "Check2"
                            << "Activate" << QRect(5685, 180, 1020, 255) << sans << false;
    QTest::newRow("List2") << "List2"
                           << "" << QRect(75, 450, 6585, 2040) << sans << false;
    QTest::newRow("Command1") << "Command1"
                              << "Clear" << QRect(4005, 2535, 1305, 315) << sans << false;
    QTest::newRow("Command6") << "Command6"
                              << "Add" << QRect(5355, 2535, 1305, 315) << sans << false;
    // This button stands outside both frames, so its place is relative to the window.
    QTest::newRow("Command5") << "Command5"
                              << "OK" << QRect(45, 7860, 1125, 315) << sans << false;
}

void TestForm2::controlsArePlacedAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, placeInTwips);
    QFETCH(QString, family);
    QFETCH(bool, bold);

    Started program;
    auto* control = program.schedule->findChild<QWidget*>(name);
    QVERIFY(control);
    // Converted by the same function as the window's size, which keeps the comparison free of
    // assumptions about the scale.
    const QRect laidOut =
        Twips::toPixels(placeInTwips.x(), placeInTwips.y(), placeInTwips.width(), placeInTwips.height());
    auto* label = qobject_cast<QLabel*>(control);
    // A label exactly in its place takes the strict branch below, like every other control. Only a
    // label that differs gets the looser checks, and inside them `caption` is the width of the
    // text in pixels, hiding the fetched string of that name.
    if (label && control->geometry() != laidOut) {
        // Moved or widened where a substitute font makes the caption wider: on its line, whole, and not
        // under the control it names (the one that begins inside its laid-out box).
        const int caption = label->fontMetrics().horizontalAdvance(label->text());
        QCOMPARE(control->y(), laidOut.y());
        QCOMPARE(control->height(), laidOut.height());
        QVERIFY(control->width() >= caption);
        // Only the direct children of the same parent are looked at, because their geometries
        // share one coordinate system with the label's.
        for (const QWidget* other :
             control->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Picks a neighbour that starts inside the label's laid-out box. Label3 runs from 1290
            // to 2565 twips and "Co" begins at 1650, so its caption must end before "Co". Label2
            // has no such neighbour: "Text2" overlaps it but begins at the same x, 90.
            if (other != control && other->x() > laidOut.x() && other->x() < laidOut.right() &&
                other->geometry().intersects(laidOut))
                QVERIFY2(control->x() + caption <= other->x(), qPrintable(other->objectName()));
        }
    } else {
        QCOMPARE(control->geometry(), laidOut);
    }
    // QFont::family() returns the family that was asked for, not the one found, so this holds on a
    // machine without these fonts.
    QCOMPARE(control->font().family(), family);
    // The size is fractional, so it needs pointSizeF(); pointSize() would round it to 8.
    QCOMPARE(control->font().pointSizeF(), 8.25);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(captionOf(control), caption);
}

void TestForm2::addAcceptsOrRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("accepted");

    // Two limits in one row: the extension is matched whatever its case, and 100000 is still a
    // valid interval. The row with 100001 below shows that the limit lies exactly there.
    QTest::newRow("capital extension") << "/jobs/A.QLS"
                                       << "100000"
                                       << "1" << true;
    // An interval need not be a whole number, and 0 is a valid count of records although 0 is
    // refused as an interval.
    QTest::newRow("fraction and records 0") << "/jobs/a.qls"
                                            << "1.5"
                                            << "0" << true;
    QTest::newRow("only .txt") << "/jobs/a.txt"
                               << "60"
                               << "1" << false;
    QTest::newRow("empty path") << ""
                                << "60"
                                << "1" << false;
    QTest::newRow("interval too great") << "/a.qls"
                                        << "100001"
                                        << "1" << false;
    // The second character is the letter o. Reading only the leading digits would give 6 and
    // accept it, so the whole text has to be a number.
    QTest::newRow("interval with letters") << "/a.qls"
                                           << "6o"
                                           << "1" << false;
    QTest::newRow("interval 0") << "/a.qls"
                                << "0"
                                << "1" << false;
    // An empty count is refused and not taken as 0, which would be valid.
    QTest::newRow("records empty") << "/a.qls"
                                   << "60"
                                   << "" << false;
}

void TestForm2::addAcceptsOrRefuses()
{
    QFETCH(QString, path);
    QFETCH(QString, interval);
    QFETCH(QString, records);
    QFETCH(bool, accepted);
    Started program;

    program.addSchedule(path, interval, QStringLiteral("Th"), records);

    if (accepted) {
        QVERIFY(program.messages.shown.isEmpty());
        const QString row = QStringList{path, interval, QStringLiteral("Th"), records}.join(QLatin1Char('|'));
        QCOMPARE(rowTexts(program.list("List1")), QStringList{row});
        // The item's data holds the slot, a number counted from 1 that names the row's keys in the
        // settings file. It is separate from the row's position, which is 0 here.
        QCOMPARE(program.list("List1")->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
        // A key is the slot followed by a letter: a for the path, b for the interval, c for the
        // day and d for the records.
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1a")), path);
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1b")), interval);
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1c")), QStringLiteral("Th"));
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1d")), records);
        QCOMPARE(SettingsFile::read(QStringLiteral("list/anzahl")), QStringLiteral("1"));
        QCOMPARE(program.schedule->intervalScheduler().entries().size(), 1);
    } else {
        QCOMPARE(program.messages.texts(), QStringList{Refusal});
        QCOMPARE(program.messages.shown.first().title, QString());
        QCOMPARE(program.messages.shown.first().owner.data(), static_cast<QWidget*>(program.schedule));
        QCOMPARE(program.list("List1")->topLevelItemCount(), 0);
        // "<missing>" is what the test helper reads for a key that is not there, so a refusal must
        // not even write the count.
        QCOMPARE(SettingsFile::read(QStringLiteral("list/anzahl")), QStringLiteral("<missing>"));
        QVERIFY(program.schedule->intervalScheduler().entries().isEmpty());
    }
    // The input boxes keep what was typed either way.
    QCOMPARE(program.in<QLineEdit>("Text2")->text(), path);
    QCOMPARE(program.in<QLineEdit>("Text3")->text(), interval);
    QCOMPARE(program.in<QLineEdit>("Text4")->text(), records);
}

void TestForm2::openPutsTheChosenScriptIntoTheBox()
{
    Started program;
    const QString chosen = m_folder->filePath(QStringLiteral("job.qls"));
    program.fileDialog->answerNext({chosen});

    program.click("Command2");

    // The box shows the path with the platform's separators, which on Windows turns the slashes of
    // Qt's path into backslashes.
    QCOMPARE(program.in<QLineEdit>("Text2")->text(), QDir::toNativeSeparators(chosen));
    QCOMPARE(program.fileDialog->asked.size(), 1);
    const FileDialogSetup& setup = program.fileDialog->asked.first();
    QCOMPARE(setup.kind, FileDialogSetup::Kind::Open);
    QCOMPARE(setup.title, QStringLiteral("Open"));
    QCOMPARE(setup.nameFilters, QStringList{QStringLiteral("Quillan Script (*.qls)")});
    QCOMPARE(setup.selectedFilter, 0);
    QCOMPARE(setup.defaultSuffix, QStringLiteral("qls"));
    QCOMPARE(setup.owner.data(), static_cast<QWidget*>(program.schedule));
    QVERIFY(setup.centerOnOwner);
    QCOMPARE(program.dialogs.request().DefaultExt, QStringLiteral("qls"));

    // A cancelled dialog must leave the earlier path in the box, not empty it.
    program.fileDialog->cancelNext();
    program.click("Command2");
    QCOMPARE(program.in<QLineEdit>("Text2")->text(), QDir::toNativeSeparators(chosen));
}

void TestForm2::deleteBySlotAndRestart()
{
    {
        // The inner block ends this program before the next one starts, so the restarted one can
        // know only what the settings file holds.
        Started program;
        program.addSchedule(QStringLiteral("/first.qls"));
        program.addSchedule(QStringLiteral("/second.qls"), QStringLiteral("5"), QStringLiteral("We"));
        QTreeWidget* list = program.list("List1");

        pressDelete(list, -1); // nothing selected: nothing happens
        QCOMPARE(list->topLevelItemCount(), 2);
        // Modifier keys held down do not keep Delete from working.
        pressDelete(list, 0, Qt::ShiftModifier | Qt::ControlModifier);

        QCOMPARE(rowTexts(list), QStringList{"/second.qls|5|We|1"});
        // The values of a deleted slot become empty, and the entries after it are not renumbered:
        // slot 1 is now a gap and "/second.qls" stays in slot 2.
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1a")), QString());
        QCOMPARE(SettingsFile::read(QStringLiteral("list/1d")), QString());
        QCOMPARE(SettingsFile::read(QStringLiteral("list/2a")), QStringLiteral("/second.qls"));
        QCOMPARE(program.schedule->intervalScheduler().entries().size(), 1);
    }

    Started restarted;
    QTreeWidget* list = restarted.list("List1");
    QCOMPARE(rowTexts(list), QStringList{"/second.qls|5|We|1"});
    // After the restart the row stands at position 0 but still carries slot 2. Taking the position
    // for the slot would break the next deletion.
    QCOMPARE(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);
    // The row carries its own slot: deleting it after another was added still hits the right keys.
    restarted.addSchedule(QStringLiteral("/third.qls"));
    // The new entry gets slot 3. Counting rows would give 1 + 1 = 2 and overwrite "/second.qls".
    QCOMPARE(SettingsFile::read(QStringLiteral("list/3a")), QStringLiteral("/third.qls"));
    // Row 0 carries slot 2, so the "2" keys are emptied and slot 3 stays whole.
    pressDelete(list, 0);
    QCOMPARE(SettingsFile::read(QStringLiteral("list/2a")), QString());
    QCOMPARE(SettingsFile::read(QStringLiteral("list/3a")), QStringLiteral("/third.qls"));
    QCOMPARE(rowTexts(list), QStringList{"/third.qls|60|Su|1"});
}

void TestForm2::clearEmptiesListAndSection()
{
    Started program;
    program.click("Command4"); // an empty list and no section: nothing happens, nothing is said
    QVERIFY(program.messages.shown.isEmpty());
    program.addSchedule(QStringLiteral("/first.qls"));
    program.addSchedule(QStringLiteral("/second.qls"));

    program.click("Command4");

    QCOMPARE(program.list("List1")->topLevelItemCount(), 0);
    // Clearing removes the keys themselves, unlike deleting a row, which leaves empty values
    // behind.
    QVERIFY(program.settings.keys(QStringLiteral("list")).isEmpty());
    QVERIFY(program.schedule->intervalScheduler().entries().isEmpty());
    // With the section gone, numbering starts at 1 again.
    program.addSchedule(QStringLiteral("/again.qls"));
    QCOMPARE(SettingsFile::read(QStringLiteral("list/1a")), QStringLiteral("/again.qls"));
}

void TestForm2::hotFolders()
{
    Started program;
    const QString first = m_folder->filePath(QStringLiteral("drop"));
    const QString second = m_folder->filePath(QStringLiteral("inbox"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
    program.fileDialog->cancelNext();
    program.fileDialog->answerNext({first});
    program.fileDialog->answerNext({second});

    program.click("Command6"); // cancelled
    QCOMPARE(program.list("List2")->topLevelItemCount(), 0);
    QCOMPARE(program.fileDialog->asked.first().kind, FileDialogSetup::Kind::Folder);
    QCOMPARE(program.fileDialog->asked.first().title, QStringLiteral("Hotfolder auswählen:"));
    program.click("Command6");
    program.click("Command6");

    QCOMPARE(rowTexts(program.list("List2")), (QStringList{first, second}));
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/2a")), second);
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/anzahl")), QStringLiteral("2"));

    pressDelete(program.list("List2"), 0);
    QCOMPARE(rowTexts(program.list("List2")), QStringList{second});
    QCOMPARE(SettingsFile::read(QStringLiteral("hotlist/1a")), QString());
    // The watcher's entry keeps slot 2 as well, though it is now the only one.
    QCOMPARE(program.schedule->hotFolderWatcher().folders(), (QList<HotFolderEntry>{{2, second}}));

    program.click("Command1");
    QCOMPARE(program.list("List2")->topLevelItemCount(), 0);
    QVERIFY(program.settings.keys(QStringLiteral("hotlist")).isEmpty());
    QVERIFY(program.schedule->hotFolderWatcher().folders().isEmpty());
}

void TestForm2::activateIsStoredAtOnce_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("timer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("period");

    QTest::newRow("interval") << "Check1"
                              << "Timer"
                              << "save/time" << 60000;
    QTest::newRow("hot folders") << "Check2"
                                 << "hot"
                                 << "save/hot" << 10000;
}

void TestForm2::activateIsStoredAtOnce()
{
    QFETCH(QString, box);
    QFETCH(QString, timer);
    QFETCH(QString, key);
    QFETCH(int, period);
    {
        Started program;
        auto* check = program.schedule->findChild<QCheckBox*>(box);
        auto* ticker = program.schedule->service().findChild<QTimer*>(timer);
        // Ticked by hand while the box is still off. These two minutes are the count that has to
        // survive the switching below.
        program.schedule->intervalScheduler().tick();
        program.schedule->intervalScheduler().tick();

        check->click();
        QCOMPARE(SettingsFile::read(key), QStringLiteral("1"));
        QVERIFY(ticker->isActive());
        // The first tick comes one full period after the box was ticked.
        QVERIFY(ticker->remainingTime() > period - 1000);
        // With the check before it, this leaves a window of one second: for the interval timer
        // more than 59000 and at most 60000 ms remain. An early tick on switching on would go
        // against that.
        QVERIFY(ticker->remainingTime() <= period);

        check->click();
        // Switching off stores "0" and does not remove the key.
        QCOMPARE(SettingsFile::read(key), QStringLiteral("0"));
        QVERIFY(!ticker->isActive());
        // The last click leaves the box ticked, which the restart after this block relies on.
        check->click();
        QCOMPARE(SettingsFile::read(key), QStringLiteral("1"));
        // Switching off and on again does not start the count of minutes anew.
        QCOMPARE(program.schedule->intervalScheduler().minuteCount(), 2);
    }

    Started restarted;
    // The stored "1" alone must tick the box and also start its timer.
    QVERIFY(restarted.schedule->findChild<QCheckBox*>(box)->isChecked());
    QVERIFY(restarted.schedule->service().findChild<QTimer*>(timer)->isActive());
}

void TestForm2::okKeepsTheContents()
{
    Started program;
    program.addSchedule(QStringLiteral("/job.qls"), QStringLiteral("15"), QStringLiteral("Fr"),
                        QStringLiteral("3"));
    program.schedule->show();
    QVERIFY(program.schedule->isVisible());
    // The Enter key in an input box presses no button (such as "Clear").
    for (const char* box : {"Text2", "Text3", "Text4"}) {
        program.in<QLineEdit>(box)->setFocus();
        QTest::keyClick(program.in<QLineEdit>(box), Qt::Key_Return);
    }
    // Exactly one row rules out both buttons: "Clear" would have left none, and "Add", with the
    // inputs still valid, would have left two.
    QCOMPARE(program.list("List1")->topLevelItemCount(), 1);

    program.click("Command5");
    QVERIFY(program.schedule->isHidden());
    // The same window object is shown again, so what follows checks that OK only hid it and reset
    // nothing.
    program.schedule->show();

    QCOMPARE(rowTexts(program.list("List1")), QStringList{"/job.qls|15|Fr|3"});
    QCOMPARE(program.in<QLineEdit>("Text2")->text(), QStringLiteral("/job.qls"));
    QCOMPARE(program.in<QLineEdit>("Text3")->text(), QStringLiteral("15"));
    QCOMPARE(program.in<QLineEdit>("Text4")->text(), QStringLiteral("3"));
    QCOMPARE(program.in<QComboBox>("Co")->currentText(), QStringLiteral("Fr"));
}

// Makes a schedule fall due three times while another run holds the schedules' page, then checks
// that nothing starts during that run and that just one run follows it.
void TestForm2::runDueDuringAnotherRunStartsAfterItOnce()
{
    Started program;
    // Writes a script of a single line, the address to open, and returns its path, or a null
    // string if the file cannot be opened. The file is closed on return, so its content is on disk
    // before a run reads it.
    auto writeScript = [this](const QString& name, const QString& path) {
        const QString script = m_folder->filePath(name);
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(m_server.url(path).toString().toUtf8() + "\r\n");
        return script;
    };
    // Due at every minute on the clock's day, a Sunday.
    program.addSchedule(writeScript(QStringLiteral("due.qls"), QStringLiteral("/due")), QStringLiteral("1"));
    const QString stalled = writeScript(QStringLiteral("stalled.qls"), QStringLiteral("/stalled"));
    // Context object that ties the connection to this test. The server outlives the test and the
    // handler refers to local variables, so the connection has to end with them.
    QObject duringThisTest;
    // Starts at -1 so that a handler that never ran cannot pass for a count of 0.
    int dueRunsInsideTheWait = -1;
    connect(&m_server, &TestHttpServer::requestReceived, &duringThisTest,
            [&](const RecordedRequest& request) {
                if (request.path != QLatin1String("/stalled"))
                    return;
                // At an interval of one minute each tick makes the script due, so three starts are
                // asked for while the page is taken.
                for (int minute = 0; minute < 3; ++minute)
                    program.schedule->intervalScheduler().tick();
                program.schedule->hotFolderWatcher().tick();
                // Put off to the event loop, so that the ticks and the server's signal have
                // returned before the requests are counted and the stalled run is told to stop.
                QTimer::singleShot(0, &duringThisTest, [&] {
                    dueRunsInsideTheWait = m_server.countFor("GET", QStringLiteral("/due"));
                    program.scheduleSession.runner().requestStop();
                });
            });

    // Another run on the schedules' page, as a hot folder's would be.
    runToEnd(program.scheduleSession, RunRequest{stalled});

    QCOMPARE(dueRunsInsideTheWait, 0);
    // The due run starts only after the stalled one has ended, so its request has to be waited
    // for.
    QTRY_COMPARE(m_server.countFor("GET", QStringLiteral("/due")), 1);
    // The server counts the request before the run that made it is over, so the count alone does
    // not show that the gate is free.
    QTRY_VERIFY(!program.scheduleService->gate().isBusy());
    // What the end of the due run posted is handled, and a run it started has ended.
    QCoreApplication::processEvents();
    QTRY_VERIFY(!program.scheduleService->gate().isBusy());
    // Counted again once all is quiet: the three due minutes came to one run, not to a queue of
    // three.
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/due")), 1);
    QVERIFY(!program.scheduleSession.isBusy());
}

void TestForm2::anotherProcessRunningTheSchedulesIsShown()
{
    // Stored before the program starts, so it comes up with hot folders switched on and has a
    // reason to want the lock.
    SettingsFile::write(QStringLiteral("save/hot"), QStringLiteral("1"));
    // The lock names this process, as it would name quillan-service: the window cannot take it.
    ScheduleOwnership service(TestProgram::scheduleLockPath(SettingsFile::path()));
    // Must be held before Started is built, or the window would find the lock free.
    QVERIFY(service.take());
    Started program;
    const QLabel* line = program.in<QLabel>("OwnerLabel");
    QCOMPARE(line->text(), QStringLiteral("Schedules are run by %1 (pid %2).")
                               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                               .arg(QCoreApplication::applicationPid()));
    QVERIFY(!program.schedule->service().runsSchedules());

    // The other one ends: the window's next tick takes over, and the line goes.
    service.release();
    // Called directly, so the test need not wait ten seconds for the timer. The lock has to be
    // released first, since this tick is what tries to take it.
    program.schedule->service().tickHotFolders();
    QVERIFY(program.schedule->service().runsSchedules());
    QVERIFY(line->text().isEmpty());
}

void TestForm2::changeTheSettingsFileDoesNotTakeIsSaid()
{
    // The settings file's folder cannot be made: a file stands where it would be, whoever runs the test.
    QFile blocker(m_folder->filePath(QStringLiteral("blocker")));
    // Opening for writing creates the file, and it stays after closing. No folder can be made
    // beneath a regular file, whatever rights the user has.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the path chosen by init(), so it must come before the program is built; the next
    // init() sets it anew.
    SettingsFile::path() = blocker.fileName() + QStringLiteral("/Quillan.ini");
    Started program;

    program.addSchedule(QStringLiteral("/jobs/a.qls"));

    // Adding writes several keys, but the person is told once: the list must hold exactly this one
    // box.
    QCOMPARE(
        program.messages.texts(),
        QStringList{QStringLiteral("The settings file %1 could not be written: the change holds only until "
                                   "Quillan ends.")
                        .arg(SettingsFile::path())});
    QCOMPARE(program.messages.shown.first().owner.data(), static_cast<QWidget*>(program.schedule));
    // It holds while the program runs.
    QCOMPARE(program.list("List1")->topLevelItemCount(), 1);
    // The scheduler has the entry too, so the schedule is in force and not merely displayed.
    QCOMPARE(program.schedule->intervalScheduler().entries().size(), 1);
}

int main(int argc, char* argv[])
{
    // Some set-up of Qt WebEngine, such as sharing OpenGL contexts, has to be done before a
    // QApplication exists, so this call stays first.
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    // Built after the application object, which the server it contains and the widgets of its
    // tests need.
    TestForm2 test;
    // The result is the number of failed tests, so the process ends with 0 only when all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form2.moc"
