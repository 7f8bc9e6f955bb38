/*
 * Starts the whole program anew in the tests, operates it through clicks, closing and script runs,
 * and checks labels, stored settings, drawn pixels and the requests that the local server
 * received. `init` gives each test row an empty folder and points the shared settings path into
 * it. What start-up is to find must therefore be stored before `start()`. Runs begin either with
 * the button, whose file dialog is answered in advance, or with `runToEnd`, which hands back the
 * result. Tests that interfere with a run do so from the server's `requestReceived` signal or from
 * the hook for an open message box.
 */
#include "ControlCaption.h"
#include "TestProgram.h"
#include "core/SettingsStore.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "shell/ComboSubclass.h"
#include "shell/CommonDialog.h"
#include "shell/ExStyle.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/TrayIcon.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

using Program = TestProgram;

// There are 1440 twips to an inch, so at 96 pixels to an inch 15 twips make one pixel: 14955
// becomes 997 and 11805 becomes 787. The division cuts off any remainder.
constexpr int twips(int value)
{
    return value / 15;
}

// The background that the pixel tests expect; every other colour counts as something drawn.
const QRgb WindowColour = qRgb(0xE0, 0xE0, 0xE0);

/// What `window` shows of its control `control`.
QImage shownOf(QWidget* window, const QWidget* control)
{
    // The control may sit inside nested frames, so its place is first turned into window
    // coordinates. The picture is then taken from the window, with the background that shows
    // around the control's own drawing.
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_RGB32);
}

// Stops at the first pixel that differs. An image without pixels passes, so callers must see to it
// that their area is not empty.
bool showsOnly(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

} // namespace

/// The main window against a real settings file, the real engine and a local HTTP server; the file
/// dialog, the tray host and the message boxes are stood in for.
class TestForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the tests, and `init` and `cleanup` around each test and each
    // of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWithEmptyStore();
    void controlsArePlacedAsLaidOut_data();
    void controlsArePlacedAsLaidOut();
    void minimizeAtStartupIsHonouredAtTheNextStart_data();
    void minimizeAtStartupIsHonouredAtTheNextStart();
    void minimizeAtStartupThatDoesNotTakeIsSaid();
    void minimisingGoesIntoTheTrayOnlyWithATrayHost_data();
    void minimisingGoesIntoTheTrayOnlyWithATrayHost();
    void onlyADoubleClickOnTheIconBringsTheWindowBack();
    void closingRemovesTheTrayIcon();
    void createScriptTogglesTheHeight_data();
    void createScriptTogglesTheHeight();
    void runScriptRunsTheChosenScript();
    void cancelledDialogStartsNoRun();
    void runScriptTakesTheFirstChosenFile_data();
    void runScriptTakesTheFirstChosenFile();
    void oneRunAtATime();
    void closingDuringARunEndsTheRun();
    void storedPageWaitLimitEndsAStalledWait();
    void storedElementWaitLimit_data();
    void storedElementWaitLimit();
    void pageDialogsAreAnsweredDuringARunAndShownOutsideOne();
    void stoppingDuringARunConsumesWhatWentThrough_data();
    void stoppingDuringARunConsumesWhatWentThrough();
    void startLoadsTheScheduleWindowAndScheduleShowsItModally();
    void closingStopsTheScheduleTimers();
    void startGivesBothWindowsTheFlatLook();
    void framesShowTheirCaptionOnTheirLine_data();
    void framesShowTheirCaptionOnTheirLine();

private:
    // Returns the full path of the new file in the test's folder, or an empty string when it could
    // not be written completely.
    QString writeScript(const QString& name, const QByteArray& text) const;
    static void writeState(const QString& key, const QString& value);
    static QString storedState(const QString& key);

    // Shared by all the tests and living longer than each program they start. The pages are set
    // once, while `init` clears the server before each row.
    TestHttpServer m_server;
    // Held by pointer so that each test row can have a new folder; destroying the object deletes
    // the folder with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestForm1::initTestCase()
{
    // If this fails, Qt Test runs none of the tests, because they need the addresses of this
    // server.
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"),
                     "<html><body><form><input type='text' name='q'></form></body></html>");
    // A request for this path is announced but its page never comes, which holds a run in its wait
    // for as long as a test needs.
    m_server.setStalled(QStringLiteral("/stalled"));
    // The form posts to another path, so submissions can be counted apart from loads of the page.
    m_server.setPage(QStringLiteral("/send"), "<html><body><form action='/sent' method='post'>"
                                              "<input type='text' name='q'></form></body></html>");
    // The form is only sent if `confirm` returns true, so a POST to "/sent" proves that the
    // question was answered with yes.
    m_server.setPage(QStringLiteral("/confirm"),
                     "<html><body><form action='/sent' method='post' onsubmit=\"return confirm('Send?')\">"
                     "<input type='text' name='q'></form></body></html>");
    // Its form comes a second after the load, while the page shows that it is loading.
    m_server.setPage(
        QStringLiteral("/late"),
        "<html><body><p id='state'>Loading</p><script>"
        "var dots = setInterval(function () { state.textContent += '.'; }, 100);"
        "setTimeout(function () { clearInterval(dots); document.body.insertAdjacentHTML('beforeend',"
        " \"<form action='/sent' method='post'><input name='q'></form>\"); }, 1000);"
        "</script></body></html>");
}

void TestForm1::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // `path()` hands out a reference, and this assignment changes the path for everything that
    // asks for it afterwards. It has to come before a test creates its program.
    SettingsFile::path() = m_folder->filePath(QStringLiteral("Quillan.ini"));
    // Request counts must start at zero here, while the pages from `initTestCase` have to remain,
    // since they are not set again.
    m_server.clear();
}

void TestForm1::cleanup()
{
    // The program is a local object of the test and is already destroyed at this point, so the
    // folder goes only after its user.
    m_folder.reset();
}

QString TestForm1::writeScript(const QString& name, const QByteArray& text) const
{
    const QString path = m_folder->filePath(name);
    QFile file(path);
    // A short write counts as a failure too. Without this check a test would run a script that was
    // cut off and fail for a misleading reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    // The file object closes the file on return, so the complete text is on disk before a program
    // opens it.
    return path;
}

void TestForm1::writeState(const QString& key, const QString& value)
{
    QSettings settings = SettingsFile::open();
    // The settings object writes its changes when it is destroyed at the end of this function, so
    // a program started next finds the value.
    settings.setValue(QStringLiteral("save/") + key, value);
}

QString TestForm1::storedState(const QString& key)
{
    QSettings settings = SettingsFile::open();
    // A key that was never stored gives an empty string, which `firstStartWithEmptyStore` uses to
    // show that nothing was written.
    return settings.value(QStringLiteral("save/") + key).toString();
}

void TestForm1::firstStartWithEmptyStore()
{
    Program program(SettingsFile::path());
    program.form.start();

    QVERIFY(program.form.isVisible());
    QVERIFY(!program.form.isMinimized());
    // 997 by 787 pixels, the full height with the script-creation area open.
    QCOMPARE(program.form.size(), QSize(twips(14955), twips(11805)));
    QCOMPARE(program.form.windowTitle(), QStringLiteral("Quillan - v1.5 - Corvantis"));
    QVERIFY(!program.form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!program.control<QCheckBox>("Check2")->isChecked());
    QVERIFY(!program.tray->isVisible());
    // The icon's record is filled all the same, ready for the first minimise.
    QCOMPARE(program.tray->toolTip, QStringLiteral("Quillmate"));
    QVERIFY(!program.tray->icon.isNull());
    // Start-up sets the check box from the store, and doing so must not write a value back.
    QCOMPARE(storedState(QStringLiteral("state")), QString());
}

void TestForm1::controlsArePlacedAsLaidOut_data()
{
    // One row for each control. The places are in twips relative to the window, whatever frame the
    // control sits in, and the test converts both sides to pixels of the window.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("placeInTwips"); // relative to the window
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");

    // Controls inside the upper frame sit 45 twips to the right of their places in it.
    QTest::newRow("Text1") << "Text1"
                           << "http://" << QRect(150, 210, 7275, 330) << "Arial" << 9.75 << false;
    QTest::newRow("Check2") << "Check2"
                            << "Minimize at startup" << QRect(13170, 210, 1635, 375) << "MS Sans Serif"
                            << 8.25 << false;
    QTest::newRow("Frame") << "Frame"
                           << "" << QRect(45, 0, 14865, 7365) << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("WebBrowser1") << "WebBrowser1"
                                 << "" << QRect(135, 585, 14685, 6315) << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("Label6") << "Label6"
                            << "Executed:" << QRect(7455, 240, 3075, 255) << "Courier New" << 9.75 << true;
    QTest::newRow("Label11") << "Label11"
                             << "Error:" << QRect(10605, 240, 2475, 255) << "Courier New" << 9.75 << true;
    QTest::newRow("Label10") << "Label10"
                             << "" << QRect(135, 6960, 8865, 255) << "Arial" << 9.75 << true;
    QTest::newRow("Command15") << "Command15"
                               << "Help" << QRect(9075, 6930, 675, 375) << "Verdana" << 8.25 << false;
    QTest::newRow("Command13") << "Command13"
                               << "Schedule" << QRect(9795, 6930, 1605, 375) << "Verdana" << 8.25 << false;
    QTest::newRow("Command14") << "Command14"
                               << "Create script" << QRect(11610, 6930, 1575, 375) << "Verdana" << 8.25
                               << false;
    QTest::newRow("Command3") << "Command3"
                              << "Run script" << QRect(13185, 6930, 1635, 375) << "Verdana" << 8.25 << false;
    QTest::newRow("Frame1") << "Frame1"
                            << "Script Creation" << QRect(60, 7440, 14865, 3945) << "MS Sans Serif" << 9.75
                            << true;
    // The script-creation area: places inside "Script Creation" (60, 7440), "Script Commands" (150, 7740)
    // and "Load data file" (4920, 8100) are shown here relative to the window.
    QTest::newRow("Frame3") << "Frame3"
                            << "Script Commands" << QRect(150, 7740, 6705, 1455) << "MS Sans Serif" << 8.25
                            << true;
    QTest::newRow("Label2") << "Label2"
                            << "Url:" << QRect(240, 7950, 1455, 330) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("Text3") << "Text3"
                           << "" << QRect(240, 8175, 2895, 330) << "Courier New" << 8.25 << false;
    QTest::newRow("Command2") << "Command2"
                              << "Add" << QRect(3150, 8190, 1590, 315) << "Verdana" << 8.25 << false;
    QTest::newRow("Label1") << "Label1"
                            << "Value/Function:" << QRect(240, 8520, 1455, 330) << "MS Sans Serif" << 8.25
                            << true;
    QTest::newRow("Check1") << "Check1"
                            << "Auto Value" << QRect(1920, 8520, 1155, 255) << "MS Sans Serif" << 8.25
                            << true;
    QTest::newRow("Command10") << "Command10"
                               << "Reset" << QRect(3150, 8520, 1590, 225) << "Verdana" << 8.25 << false;
    QTest::newRow("Combo1") << "Combo1"
                            << "" << QRect(240, 8760, 2895, 330) << "Courier New" << 8.25 << false;
    QTest::newRow("Command4") << "Command4"
                              << "Set value" << QRect(3150, 8760, 1590, 315) << "Verdana" << 8.25 << false;
    QTest::newRow("Frame2") << "Frame2"
                            << "Load data file" << QRect(4920, 8100, 1785, 1005) << "MS Sans Serif" << 8.25
                            << true;
    // Inside "Load data file" this label sits at (90, 270): 4920 + 90 = 5010 and 8100 + 270 =
    // 8370.
    QTest::newRow("Label7") << "Label7"
                            << "Separator:" << QRect(5010, 8370, 1095, 225) << "MS Sans Serif" << 8.25
                            << true;
    QTest::newRow("Text2") << "Text2"
                           << ";" << QRect(6090, 8280, 345, 300) << "Courier New" << 8.25 << false;
    QTest::newRow("Command1") << "Command1"
                              << "Link file" << QRect(5010, 8670, 1590, 315) << "Verdana" << 8.25 << false;
    QTest::newRow("Label5") << "Label5"
                            << "Script:" << QRect(6870, 7620, 1575, 225) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("List3") << "List3"
                           << "" << QRect(6870, 7860, 7230, 1290) << "Courier New" << 8.25 << false;
    QTest::newRow("Command6") << "Command6"
                              << "" << QRect(14130, 7830, 675, 450) << "Verdana" << 8.25 << false;
    QTest::newRow("Command8") << "Command8"
                              << "Clear" << QRect(14130, 8340, 675, 285) << "Verdana" << 8.25 << false;
    QTest::newRow("Command7") << "Command7"
                              << "" << QRect(14130, 8700, 675, 450) << "Verdana" << 8.25 << false;
    QTest::newRow("Label3") << "Label3"
                            << "Forms:" << QRect(150, 9210, 1575, 225) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("List2") << "List2"
                           << "" << QRect(150, 9450, 3960, 1290) << "Courier New" << 8.25 << false;
    QTest::newRow("Label9") << "Label9"
                            << "Links:" << QRect(4140, 9210, 1575, 225) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("List4") << "List4"
                           << "" << QRect(4140, 9450, 3975, 1275) << "Courier New" << 8.25 << false;
    QTest::newRow("Label4") << "Label4"
                            << "Items:" << QRect(8160, 9210, 1575, 225) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("List1") << "List1"
                           << "" << QRect(8160, 9450, 6570, 1290) << "Courier New" << 8.25 << false;
    QTest::newRow("Label8") << "Label8"
                            << "Form Nr.:" << QRect(150, 10740, 1455, 330) << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("Text4") << "Text4"
                           << "" << QRect(150, 10965, 825, 330) << "Courier New" << 8.25 << false;
    QTest::newRow("Command12") << "Command12"
                               << "Read by nr." << QRect(990, 10980, 1200, 315) << "Verdana" << 8.25 << false;
    // The caption is compared character by character, so it must be spelled here just as the
    // window shows it.
    QTest::newRow("Label12") << "Label12"
                             << "Forms befor submit.:" << QRect(3780, 10995, 1980, 330) << "MS Sans Serif"
                             << 8.25 << true;
    // The label before it reaches to 3780 + 1980 = 5760, so this box covers its last 180 twips, or
    // 12 pixels. The overlap is part of the expected layout.
    QTest::newRow("Text5") << "Text5"
                           << "" << QRect(5580, 10890, 450, 330) << "Courier New" << 8.25 << false;
    QTest::newRow("Command16") << "Command16"
                               << "Auto Generate Script" << QRect(6090, 10860, 2085, 375) << "Verdana" << 8.25
                               << false;
    QTest::newRow("Command11") << "Command11"
                               << "Generate data file" << QRect(8190, 10860, 2085, 375) << "Verdana" << 8.25
                               << false;
    QTest::newRow("Command9") << "Command9"
                              << "Open script" << QRect(10290, 10860, 2205, 375) << "Verdana" << 8.25
                              << false;
    QTest::newRow("Command5") << "Command5"
                              << "Save script" << QRect(12510, 10860, 2205, 375) << "Verdana" << 8.25
                              << false;
}

void TestForm1::controlsArePlacedAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, placeInTwips);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);

    Program program(SettingsFile::path());
    program.form.start();
    // Searches at any depth, so controls inside nested frames are found as well.
    auto* widget = program.form.findChild<QWidget*>(name);
    QVERIFY(widget);

    const QRect place(widget->mapTo(&program.form, QPoint(0, 0)), widget->size());
    // The numbers in the table all divide by 15, so the conversion rounds nothing and a shift of a
    // single pixel makes the test fail.
    const QRect laidOut(twips(placeInTwips.x()), twips(placeInTwips.y()), twips(placeInTwips.width()),
                        twips(placeInTwips.height()));
    // Laid out at x = 878 with a width of 109, the box ends at column 878 + 109 - 1 = 986. A wider
    // one has to begin further left and still end at 986.
    if (name == QLatin1String("Check2")) {
        // Grows to the left when a substitute font makes its caption wider.
        QCOMPARE(place.right(), laidOut.right());
        QCOMPARE(place.top(), laidOut.top());
        QCOMPARE(place.height(), laidOut.height());
        QVERIFY(place.width() >= laidOut.width());
        // The box must be as wide as its size hint asks, or the caption would be cut off.
        QVERIFY(place.width() >= widget->sizeHint().width());
    } else {
        QCOMPARE(place, laidOut);
    }
    // `family()` returns the family that was asked for, not the one found on the machine, so this
    // holds where the font is not installed.
    QCOMPARE(widget->font().family(), family);
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(captionOf(widget), caption);
}

void TestForm1::minimizeAtStartupIsHonouredAtTheNextStart_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray host") << true;
    QTest::newRow("no tray host") << false;
}

void TestForm1::minimizeAtStartupIsHonouredAtTheNextStart()
{
    QFETCH(bool, trayAvailable);
    {
        // The inner block destroys the first program before the next one starts, so only the
        // settings file can carry the choice over.
        Program first(SettingsFile::path(), trayAvailable);
        first.form.start();
        auto* box = first.control<QCheckBox>("Check2");
        // Each click must reach the file at once, without the window being closed: "1" for checked
        // and "0" for unchecked. The third click leaves "1" behind for the next start.
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("0"));
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
        // The setting waits for the next start.
        QVERIFY(first.form.isVisible());
    }

    Program next(SettingsFile::path(), trayAvailable);
    next.form.start();
    QVERIFY(next.control<QCheckBox>("Check2")->isChecked());
    // Showing the stored choice in the check box must not change what is stored.
    QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
    // Holds in both rows. With a tray host the window is hidden on top of that, and only its icon
    // remains.
    QVERIFY(next.form.isMinimized());
    if (trayAvailable) {
        QVERIFY(next.form.isHidden());
        QVERIFY(next.tray->isVisible());
        QCOMPARE(next.tray->toolTip, QStringLiteral("Quillmate"));
    } else {
        // Without a tray the window could never come back, so it only starts minimised.
        QVERIFY(next.form.isVisible());
        QVERIFY(!next.tray->isVisible());
    }
}

void TestForm1::minimizeAtStartupThatDoesNotTakeIsSaid()
{
    // The settings file's folder cannot be made: a file stands where it would be, whoever runs the test.
    QFile blocker(m_folder->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through a plain file as if that were a folder, so neither the folder nor the
    // settings file can be created.
    SettingsFile::path() = blocker.fileName() + QStringLiteral("/Quillan.ini");
    Program program(SettingsFile::path());
    program.form.start();
    // Reading from a place that does not exist is no reason for a message; only the failed write
    // below is.
    QVERIFY(program.messages.texts().isEmpty());

    program.control<QCheckBox>("Check2")->click();

    QCOMPARE(
        program.messages.texts(),
        QStringList{QStringLiteral("The settings file %1 could not be written: the change holds only until "
                                   "Quillan ends.")
                        .arg(SettingsFile::path())});
    // The message belongs to the main window, so it appears over it.
    QCOMPARE(program.messages.shown.first().owner.data(), static_cast<QWidget*>(&program.form));
    // The box stays checked although nothing was stored, in keeping with the message that the
    // change holds until the program ends.
    QVERIFY(program.control<QCheckBox>("Check2")->isChecked());
}

void TestForm1::minimisingGoesIntoTheTrayOnlyWithATrayHost_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray host") << true;
    QTest::newRow("no tray host") << false;
}

void TestForm1::minimisingGoesIntoTheTrayOnlyWithATrayHost()
{
    QFETCH(bool, trayAvailable);
    Program program(SettingsFile::path(), trayAvailable);
    program.form.start();

    program.form.showMinimized();

    QVERIFY(program.form.isMinimized());
    // The icon is there as soon as the window is minimised, while hiding the window waits for the
    // event loop. That is why the events are processed before the last check.
    QCOMPARE(program.tray->isVisible(), trayAvailable);
    // The window goes once the state change is over.
    QCoreApplication::processEvents();
    QCOMPARE(program.form.isHidden(), trayAvailable);
}

void TestForm1::onlyADoubleClickOnTheIconBringsTheWindowBack()
{
    writeState(QStringLiteral("state"), QStringLiteral("1"));
    Program program(SettingsFile::path());
    program.form.start();
    QVERIFY(program.form.isHidden());

    // These are the activation reasons of QSystemTrayIcon other than DoubleClick. The window must
    // ignore each of them, and its icon must stay.
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context,
                              QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        program.tray->activate(reason);
        QVERIFY2(program.form.isHidden(), qPrintable(QString::number(reason)));
        QVERIFY(program.tray->isVisible());
    }

    program.tray->activate(QSystemTrayIcon::DoubleClick);
    QVERIFY(program.form.isVisible());
    QVERIFY(!program.form.isMinimized());
    QVERIFY(!program.tray->isVisible());
    // Coming back from the tray is not a change of the setting, so the box keeps its check mark.
    QVERIFY(program.control<QCheckBox>("Check2")->isChecked());

    // Back in the tray the next time it is minimised.
    program.form.showMinimized();
    QVERIFY(program.tray->isVisible());
    // Waits, because the window hides only after the state change has been dealt with.
    QTRY_VERIFY(program.form.isHidden());
}

void TestForm1::closingRemovesTheTrayIcon()
{
    writeState(QStringLiteral("state"), QStringLiteral("1"));
    Program program(SettingsFile::path());
    // Created before the start, so that a signal sent too early would be counted as well.
    QSignalSpy closed(&program.form, &Form1::closed);
    program.form.start();
    QVERIFY(program.tray->isVisible());

    // The window is hidden in the tray at this moment. Closing it must still remove the icon and
    // send `closed` exactly once.
    program.form.close();

    QVERIFY(!program.tray->isVisible());
    QCOMPARE(closed.count(), 1);
}

void TestForm1::createScriptTogglesTheHeight_data()
{
    QTest::addColumn<int>("heightBefore"); // in twips; 0: as start-up left it
    QTest::addColumn<int>("afterFirstPress");
    QTest::addColumn<int>("afterSecondPress");

    // The window starts at the full 11805 twips, 787 pixels, so the first press collapses it to
    // 7785, or 519, and the second opens it again.
    QTest::newRow("after start-up") << 0 << 7785 << 11805;
    // 9000 twips are 600 pixels, neither of the two heights. The first press then opens the area
    // fully, so the choice depends on the present height and not on a count of presses.
    QTest::newRow("any other height") << 9000 << 11805 << 7785;
}

void TestForm1::createScriptTogglesTheHeight()
{
    QFETCH(int, heightBefore);
    QFETCH(int, afterFirstPress);
    QFETCH(int, afterSecondPress);

    Program program(SettingsFile::path());
    program.form.start();
    // 0 in the table keeps the height that start-up gave the window.
    if (heightBefore)
        program.form.setFixedHeight(twips(heightBefore));
    auto* button = program.control<QPushButton>("Command14");
    // Whether anything at all shows below the upper area: collapsed, not even a strip of the frame.
    const auto showsScriptCreation = [&program] {
        // The lower area begins at 7440 / 15 = 496. At the collapsed height of 519 the rows 496 to
        // 518 are still inside the window, and these 23 rows must show nothing but background.
        const int top = program.control<QWidget>("Frame1")->y();
        const QRect below(0, top, program.form.width(), program.form.height() - top);
        return !showsOnly(program.form.grab(below).toImage().convertToFormat(QImage::Format_RGB32),
                          WindowColour);
    };

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(program.form.height(), twips(afterFirstPress));
    // Something may show below that line only at the full height; at the collapsed one the picture
    // must be plain.
    QCOMPARE(showsScriptCreation(), afterFirstPress == 11805);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(program.form.height(), twips(afterSecondPress));
    QCOMPARE(showsScriptCreation(), afterSecondPress == 11805);
    QCOMPARE(program.form.width(), twips(14955));
}

void TestForm1::runScriptRunsTheChosenScript()
{
    const QString url = m_server.url(QStringLiteral("/form")).toString();
    // The first line opens the page and the second puts "hello" into its field `q`.
    const QString script = writeScript(QStringLiteral("job.qls"), url.toUtf8() + "\r\n;text;q;=hello\r\n");
    QVERIFY(!script.isEmpty());
    Program program(SettingsFile::path());
    program.form.start();
    // The answer must be ready before the click, because the dialog is asked for while the click
    // is being handled.
    program.fileDialog->answerNext({script});
    QSignalSpy ended(&program.form.runner(), &ScriptRunner::runEnded);

    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

    // The button starts the run and is off until it has ended.
    QVERIFY(!program.control<QPushButton>("Command3")->isEnabled());
    // The click returns while the run is still going on in the real engine, so its end is waited
    // for, up to 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    // One click must ask for a file exactly once; the checks that follow look at how that dialog
    // was set up.
    QCOMPARE(program.fileDialog->asked.size(), 1);
    const FileDialogSetup& setup = program.fileDialog->asked.first();
    QCOMPARE(setup.kind, FileDialogSetup::Kind::Open);
    QCOMPARE(setup.title, QStringLiteral("Open"));
    QCOMPARE(setup.nameFilters, QStringList{QStringLiteral("Quillan Script (*.qls)")});
    QCOMPARE(setup.selectedFilter, 0);
    QCOMPARE(setup.owner.data(), static_cast<QWidget*>(&program.form));
    QCOMPARE(program.dialogs.request().DefaultExt, QStringLiteral("*.qls"));

    QCOMPARE(program.label("Label6"), QStringLiteral("Executed: 1 / 1"));
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 0"));
    // One request shows that the page was loaded once for the run and not fetched again.
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/form")), 1);
    auto* view = program.control<QWebEngineView>("WebBrowser1");
    QCOMPARE(view->url().toString(), url);
    QVERIFY(program.messages.shown.isEmpty());
    QVERIFY(program.control<QPushButton>("Command3")->isEnabled());

    // The status line: the loading state, and the address of a link under the pointer while there is one.
    QTRY_COMPARE(program.label("Label10"), WebEngineBrowser::DoneText);
    const QString link = m_server.url(QStringLiteral("/elsewhere")).toString();
    // Sending the page's signal by hand stands in for a mouse over a link. The address is only
    // displayed, so no page is needed behind it.
    Q_EMIT view->page()->linkHovered(link);
    QCOMPARE(program.label("Label10"), link);
    // An empty address means that the pointer has left the link. The loading state must then
    // return, not an empty line.
    Q_EMIT view->page()->linkHovered(QString());
    QCOMPARE(program.label("Label10"), WebEngineBrowser::DoneText);
}

void TestForm1::cancelledDialogStartsNoRun()
{
    Program program(SettingsFile::path());
    program.form.start();
    // Counts changes of the running state, so a run that started and ended at once would be
    // noticed too.
    QSignalSpy running(&program.form.runner(), &ScriptRunner::runningChanged);
    program.fileDialog->cancelNext();

    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

    QCOMPARE(program.fileDialog->asked.size(), 1);
    QCOMPARE(running.count(), 0);
    // A run would have reset the error label first thing.
    QCOMPARE(program.label("Label11"), QStringLiteral("Error:"));
    QVERIFY(program.messages.shown.isEmpty());
}

void TestForm1::runScriptTakesTheFirstChosenFile_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("one file") << QStringList{QStringLiteral("first.qls")};
    // Only the first path may be used. A run of the second file would show a second message, and
    // the test allows one.
    QTest::newRow("two files") << QStringList{QStringLiteral("first.qls"), QStringLiteral("second.qls")};
}

void TestForm1::runScriptTakesTheFirstChosenFile()
{
    QFETCH(QStringList, chosen);
    // Files that do not exist: the runner's message shows the path that it was given.
    QStringList paths;
    for (const QString& name : chosen)
        paths.append(m_folder->filePath(name));
    Program program(SettingsFile::path());
    program.form.start();
    program.fileDialog->answerNext(paths);

    // The missing file is reported before the click returns, so the checks below need no waiting.
    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

    QCOMPARE(program.messages.shown.size(), 1);
    QCOMPARE(program.messages.shown.first().owner.data(), static_cast<QWidget*>(&program.form));
    QCOMPARE(program.messages.shown.first().title, QString());
    QCOMPARE(program.messages.shown.first().text,
             QStringLiteral("Script file '%1' don't exists!").arg(paths.first()));
    // The run has reset the label to 0, and a script that is not there does not count as an error.
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 0"));
}

void TestForm1::oneRunAtATime()
{
    const QString missing = m_folder->filePath(QStringLiteral("missing.qls"));
    Program program(SettingsFile::path());
    program.form.start();
    auto* runButton = program.control<QPushButton>("Command3");
    // This value and the one below are the opposite of what is expected, so the test fails if the
    // message box never opens.
    bool enabledDuringRun = true;
    RunOutcome secondRun = RunOutcome::Completed;
    // The message box of the first run is shown while that run is still in progress.
    program.messages.whileOpen = [&](const CapturingMessageSeam::Message&) {
        enabledDuringRun = runButton->isEnabled();
        // Asks for a run from within the first one. It must be turned away as busy; if it ran, it
        // would meet the same missing file and open another message.
        secondRun = runToEnd(program.session, RunRequest{missing}).outcome;
    };

    // As a schedule starts it, not through the button.
    runToEnd(program.session, RunRequest{missing});

    QVERIFY(!enabledDuringRun);
    QCOMPARE(secondRun, RunOutcome::Busy);
    QVERIFY(runButton->isEnabled());
}

void TestForm1::closingDuringARunEndsTheRun()
{
    // The script consists of a single address whose page never comes, so the run is certain to be
    // waiting when the window closes.
    const QString script = writeScript(QStringLiteral("stalled.qls"),
                                       m_server.url(QStringLiteral("/stalled")).toString().toUtf8() + "\r\n");
    QVERIFY(!script.isEmpty());
    Program program(SettingsFile::path());
    program.form.start();
    // Closed while the run waits for a page that never comes.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.path == QLatin1String("/stalled"))
            program.form.close();
    });

    const RunResult result = runToEnd(program.session, RunRequest{script});

    // Closing ends the wait at once, with the outcome of a stopped run and not that of a completed
    // one.
    QCOMPARE(result.outcome, RunOutcome::Stopped);
    QVERIFY(!program.form.runner().isRunning());
    QVERIFY(!program.form.isVisible());
    // The label still has its text from start-up, because no count was reached before the stop.
    QCOMPARE(program.label("Label6"), QStringLiteral("Executed:"));
    QVERIFY(program.messages.shown.isEmpty());
}

void TestForm1::storedPageWaitLimitEndsAStalledWait()
{
    // The value is in seconds and must be stored before the program starts.
    writeState(QStringLiteral("pagetimeout"), QStringLiteral("2"));
    const QString script =
        writeScript(QStringLiteral("stalled.qls"),
                    m_server.url(QStringLiteral("/form")).toString().toUtf8() + "\r\n" +
                        m_server.url(QStringLiteral("/stalled")).toString().toUtf8() + "\r\n");
    Program program(SettingsFile::path());
    program.form.start();
    QElapsedTimer clock;
    // -1 means that the request never arrived, which the check below would report.
    qint64 stalledAt = -1;
    // The form is the context object, so the connection ends with it. The server lives on after
    // this test and must not call a lambda that refers to destroyed locals.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.path == QLatin1String("/stalled"))
            stalledAt = clock.elapsed();
    });

    clock.start();
    const RunResult result = runToEnd(program.session, RunRequest{script});
    const qint64 elapsed = clock.elapsed();

    // A page that stays away is counted as an error, but the run goes on to its regular end.
    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(program.label("Label6"), QStringLiteral("Executed: 1 / 1"));
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 1")); // the page did not come
    // The stored 2 s ended the wait, not the default 60 s, and not before they were over.
    QVERIFY(stalledAt >= 0);
    // With the request at 400 ms and the end at 2450 ms, the wait measured here is 2050 ms, within
    // the 2 s plus 1.5 s of leeway. The lower limit uses the time of the whole run, because the
    // wait may begin shortly before the request reaches the server.
    QVERIFY2(elapsed >= 2000 && elapsed - stalledAt <= 3500,
             qPrintable(QString::number(elapsed - stalledAt)));
}

void TestForm1::storedElementWaitLimit_data()
{
    QTest::addColumn<QString>("stored");
    // The number of submissions expected at the server. The number of errors follows from it as 1
    // minus this value.
    QTest::addColumn<int>("sent");
    QTest::newRow("none stored: waited for") << QString() << 1;
    QTest::newRow("0: waiting off") << QStringLiteral("0") << 0;
    // Text that is no number must not count as 0, which would turn the waiting off; it behaves
    // like a missing entry.
    QTest::newRow("no number: the default") << QStringLiteral("soon") << 1;
}

void TestForm1::storedElementWaitLimit()
{
    QFETCH(QString, stored);
    QFETCH(int, sent);
    // The row with a null string writes no key at all, which differs from storing an empty value.
    if (!stored.isNull())
        writeState(QStringLiteral("elementwait"), stored);
    // The page gets its form only a second after loading. The script's lines for the field and the
    // submit therefore succeed only if the run waits for the element.
    const QString script =
        writeScript(QStringLiteral("late.qls"), m_server.url(QStringLiteral("/late")).toString().toUtf8() +
                                                    "\r\n;text;q;=x\r\n;submit;x;\r\n");
    Program program(SettingsFile::path());
    program.form.start();

    runToEnd(program.session, RunRequest{script});

    QCOMPARE(m_server.countFor("POST", QStringLiteral("/sent")), sent);
    // One submission gives "Error: 0"; none gives "Error: 1".
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: %1").arg(1 - sent));
}

void TestForm1::pageDialogsAreAnsweredDuringARunAndShownOutsideOne()
{
    const QString script = writeScript(QStringLiteral("confirm.qls"),
                                       m_server.url(QStringLiteral("/confirm")).toString().toUtf8() +
                                           "\r\n;text;q;=x\r\n;submit;x;\r\n");
    Program program(SettingsFile::path());
    program.form.start();

    // The window's page would ask a person, who is not there during a run.
    const RunResult result = runToEnd(program.session, RunRequest{script});
    QCOMPARE(result.outcome, RunOutcome::Completed);
    // The form is sent only after a yes to the page's question, so this one POST shows that the
    // run answered it.
    QCOMPARE(m_server.countFor("POST", QStringLiteral("/sent")), 1);
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 0"));
    QVERIFY(program.messages.shown.isEmpty());

    // Outside a run the person at the window is asked, as any browser asks.
    QString asked;
    // The alert opens a modal box with an event loop of its own. A timer keeps ticking in that
    // loop and can answer the box, as a person would.
    QTimer person;
    connect(&person, &QTimer::timeout, this, [&asked] {
        // Null while no modal message box is open; the timer then simply tries again at its next
        // tick.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->accept();
        }
    });
    // Started only after the run, so the timer cannot have answered the page's question during it.
    person.start(20);
    // Returns before the script has run, so the text of the box has to be waited for.
    program.session.page()->runJavaScript(QStringLiteral("alert('Hello there')"));
    QTRY_VERIFY2(asked.contains(QStringLiteral("Hello there")), qPrintable(asked));
}

void TestForm1::stoppingDuringARunConsumesWhatWentThrough_data()
{
    QTest::addColumn<bool>("escape"); // else the window is closed
    QTest::newRow("closing the window") << false;
    QTest::newRow("Esc in the window") << true;
}

void TestForm1::stoppingDuringARunConsumesWhatWentThrough()
{
    QFETCH(bool, escape);
    // Three records, one to a line. The line breaks matter, since the rest of the file is compared
    // byte for byte at the end.
    const QByteArray records = "a;\r\nb;\r\nc;\r\n";
    QFile data(m_folder->filePath(QStringLiteral("data.txt")));
    QVERIFY(data.open(QIODevice::WriteOnly) && data.write(records) == records.size());
    // Closed so that the records are on disk before the run reads them; the same object is opened
    // again later to see what is left.
    data.close();
    const QByteArray page = m_server.url(QStringLiteral("/send")).toString().toUtf8();
    // The script names the data file, puts the first column of a record into the field `q` and
    // submits the form.
    const QString script =
        writeScript(QStringLiteral("hot.qls"), page +
                                                   "\r\nuse{data.txt|;}\r\n;text;q;={0}\r\n"
                                                   ";submit;x;\r\n" +
                                                   page + "\r\n");
    Program program(SettingsFile::path());
    program.form.start();
    program.form.activateWindow();
    // The row with Esc needs an active window, because the key goes to the widget that has the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    // Stopped while the second record's form is on its way: that one counts as sent, the third stays.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        // The count already includes the request being announced, so 2 picks out the second
        // record, "b". Other requests and the first POST pass by.
        if (request.method != "POST" || m_server.countFor("POST", QStringLiteral("/sent")) != 2)
            return;
        if (!escape) {
            program.form.close();
            return;
        }
        // Sent where a real key press would go, which may be a control inside the window; the
        // window itself is used if nothing has the focus.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &program.form, Qt::Key_Escape);
    });

    const RunResult result = runToEnd(program.session, RunRequest{script, RecordChoice::eachRecord(), true});

    QCOMPARE(result.outcome, RunOutcome::Stopped);
    QStringList sent;
    for (const RecordedRequest& request : m_server.requestsFor("POST", QStringLiteral("/sent")))
        sent.append(request.value(QStringLiteral("q")));
    // "b" was under way when the stop came and did arrive; no third submission may follow.
    QCOMPARE(sent, (QStringList{"a", "b"}));
    QVERIFY(data.open(QIODevice::ReadOnly));
    // Both records that were sent are gone from the file. If "b" were still there, the next run
    // would send it a second time.
    QCOMPARE(data.readAll(), QByteArray("c;\r\n"));
    // Esc stops the run only: the window stays and, once the run is over, says what was sent; a closed
    // window tells nothing.
    QCoreApplication::processEvents();
    QCOMPARE(program.form.isVisible(), escape);
    // One message after Esc and none after closing. In neither case is the tray used to tell the
    // result.
    QCOMPARE(program.messages.shown.size(), escape ? 1 : 0);
    QVERIFY(program.tray->notices.isEmpty());
}

void TestForm1::startLoadsTheScheduleWindowAndScheduleShowsItModally()
{
    writeState(QStringLiteral("time"), QStringLiteral("1"));
    Program program(SettingsFile::path());
    // Added before the start, because `start()` is what loads this window and sets its timers
    // going.
    Form2* schedule = &program.addScheduleWindow();
    auto* intervalTimer = schedule->service().findChild<QTimer*>(QStringLiteral("Timer"));
    // Not running yet, so the later check shows that the start activated it.
    QVERIFY(intervalTimer && !intervalTimer->isActive());

    program.form.start();

    // Loaded, not shown: its switches are read and its timers run.
    QVERIFY(schedule->isHidden());
    QVERIFY(intervalTimer->isActive());
    // Nothing is stored under "hot", so this timer stays off while the one for "time" runs.
    QVERIFY(!schedule->service().findChild<QTimer*>(QStringLiteral("hot"))->isActive());

    bool modalOverTheMainWindow = false;
    // Queued before the click, because the click returns only after the modal window has closed.
    // The lambda runs inside that window's event loop.
    QTimer::singleShot(0, schedule, [&] {
        // The result is kept and checked later: a QVERIFY in here would leave only the lambda, and
        // the window would stay open. The centres may lie up to 2 pixels apart, which allows for
        // rounding.
        modalOverTheMainWindow =
            schedule->isVisible() && QApplication::activeModalWidget() == schedule &&
            (schedule->geometry().center() - program.form.geometry().center()).manhattanLength() <= 2;
        // Closes the schedule window with its own button; otherwise the click on the main window
        // would never return.
        QTest::mouseClick(schedule->findChild<QPushButton*>(QStringLiteral("Command5")), Qt::LeftButton);
    });
    QTest::mouseClick(program.control<QPushButton>("Command13"), Qt::LeftButton);

    QVERIFY(modalOverTheMainWindow);
    QVERIFY(schedule->isHidden());
    // Closing the schedule window only hides it. The schedule goes on as before.
    QVERIFY(intervalTimer->isActive());
}

void TestForm1::closingStopsTheScheduleTimers()
{
    writeState(QStringLiteral("time"), QStringLiteral("1"));
    writeState(QStringLiteral("hot"), QStringLiteral("1"));
    // Starts the program in the tray, so the close below comes from a hidden window and has an
    // icon to remove.
    writeState(QStringLiteral("state"), QStringLiteral("1"));
    Program program(SettingsFile::path());
    Form2* schedule = &program.addScheduleWindow();
    program.form.start();
    const QList<QTimer*> timers{schedule->service().findChild<QTimer*>(QStringLiteral("Timer")),
                                schedule->service().findChild<QTimer*>(QStringLiteral("hot"))};
    // Both must run first, or their being off at the end would prove nothing.
    QVERIFY(timers.at(0)->isActive() && timers.at(1)->isActive());

    program.form.close();

    QVERIFY(!timers.at(0)->isActive());
    QVERIFY(!timers.at(1)->isActive());
    QVERIFY(!program.tray->isVisible());
}

void TestForm1::startGivesBothWindowsTheFlatLook()
{
    Program program(SettingsFile::path());
    Form2& schedule = program.addScheduleWindow();
    program.form.start();

    auto* co = ownControl<QComboBox>(&schedule, QStringLiteral("Co"));
    for (QComboBox* combo : {program.control<QComboBox>("Combo1"), co}) {
        QCOMPARE(combo->findChildren<ComboSubclass*>().size(), 1);
        // 0 stands for the look with the single line, the same value that `SubclassCombos` was
        // given for it in the tests of the flat look.
        QCOMPARE(combo->property("FixedSingle").toInt(), 0);
    }
    const QImage drawn = co->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The corner pixel belongs to the frame, so the text colour there shows that the flat look is
    // really drawn and not just noted in a property. The window need not be shown for this, as
    // `grab` paints it anyway.
    QCOMPARE(drawn.pixel(0, 0), co->palette().color(QPalette::Text).rgb());

    // Every button of the main window gets the thin edge; those of the schedule window do not.
    for (int number = 1; number <= 16; ++number) {
        // The main window has the buttons Command1 to Command16 without a gap. The schedule window
        // uses some of the same names, so each one is looked up in its own window.
        const QString name = QStringLiteral("Command%1").arg(number);
        auto* button = ownControl<QPushButton>(&program.form, name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY(ExStyle::of(button) & ExStyle::StaticEdge);
        // Names that the schedule window does not have are passed over.
        if (auto* other = ownControl<QPushButton>(&schedule, name))
            QCOMPARE(ExStyle::of(other), 0u);
    }
}

void TestForm1::framesShowTheirCaptionOnTheirLine_data()
{
    // Both windows have a Frame1 and a Frame2, so a name alone does not say which frame is meant.
    QTest::addColumn<bool>("inSchedule");
    QTest::addColumn<QString>("name");

    QTest::newRow("Script Creation") << false << "Frame1";
    QTest::newRow("Script Commands") << false << "Frame3";
    QTest::newRow("Load data file") << false << "Frame2";
    QTest::newRow("Interval") << true << "Frame1";
    QTest::newRow("Hotfolder") << true << "Frame2";
}

void TestForm1::framesShowTheirCaptionOnTheirLine()
{
    QFETCH(bool, inSchedule);
    QFETCH(QString, name);

    Program program(SettingsFile::path());
    Form2& schedule = program.addScheduleWindow();
    program.form.start();
    // The two windows are of different classes, so one side needs the cast to give the expression
    // a common type.
    QWidget* window = inSchedule ? static_cast<QWidget*>(&schedule) : &program.form;
    const QImage image = shownOf(window, ownControl<QGroupBox>(window, name));

    // The frame's top line, where it meets its left line, and the caption's rows further right.
    int line = 0;
    // Column 3 lies left of the caption, so the first pixel here that is not background belongs to
    // the frame's top line. If there is none, `line` ends at the image height and the check below
    // fails.
    while (line < image.height() && image.pixel(3, line) == WindowColour)
        ++line;
    int captionTop = image.height();
    int captionBottom = -1;
    // Stops at half the height, which keeps the frame's bottom line out of the search. The columns
    // 10 to 29 lie where the caption starts.
    for (int y = 0; y < image.height() / 2; ++y)
        for (int x = 10; x < 30; ++x)
            if (image.pixel(x, y) != WindowColour) {
                captionTop = qMin(captionTop, y);
                captionBottom = qMax(captionBottom, y);
            }
    // With the line in row 7, a caption in rows 2 to 11 passes. Without a caption only the line
    // itself is found, and 7 < 7 fails.
    QVERIFY2(captionTop < line && line < captionBottom, "the caption is not drawn on the frame's line");
    // Inside, the frame is the window's own colour down to its bottom line.
    QVERIFY(showsOnly(image.copy(3, line + 2, 1, image.height() - line - 4), WindowColour));
}

int main(int argc, char* argv[])
{
    // Has to run before the application object exists, which is why this test has a `main` of its
    // own and does not use QTEST_MAIN.
    EngineSetup::prepare();
    QApplication app(argc, argv);
    // Qt derives default places for settings and data from these two names, so they are set before
    // any window is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    TestForm1 test;
    // The exit code is the number of failed tests, so 0 means that all of them passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1.moc"
