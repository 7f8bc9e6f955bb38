#include "PresetFileDialogSeam.h"
#include "execution/EngineSetup.h"
#include "execution/SettingsStore.h"
#include "execution/WebEngineBrowser.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/TrayIcon.h"
#include "support/TestHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

/// Stands in for a tray host, which no test machine has.
class FakeTrayIcon : public TrayIcon
{
public:
    bool available = true;
    bool visible = false;
    QIcon icon;
    QString toolTip;

    bool isAvailable() const override { return available; }
    void setRecord(const QIcon& newIcon, const QString& newToolTip) override
    {
        icon = newIcon;
        toolTip = newToolTip;
    }
    void show() override { visible = available; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
};

struct Message
{
    QString title;
    QString text;
};

/// One start of the program: its own settings store on the shared settings file, its dialogs, its
/// tray and its main window, whose message boxes are captured.
struct Program
{
    explicit Program(bool trayAvailable = true)
        : dialogs(makeFileDialog()), tray(makeTray(trayAvailable)), form(settings, dialogs, *tray)
    {
        form.setMessageSink([this](const QString& title, const QString& text) {
            messages.append({title, text});
        });
    }

    template <typename T> T* control(const char* name) const
    {
        return form.findChild<T*>(QLatin1String(name));
    }
    QString label(const char* name) const { return control<QLabel>(name)->text(); }

    std::unique_ptr<FileDialogSeam> makeFileDialog()
    {
        auto seam = std::make_unique<PresetFileDialogSeam>();
        fileDialog = seam.get();
        return seam;
    }
    static std::unique_ptr<FakeTrayIcon> makeTray(bool available)
    {
        auto tray = std::make_unique<FakeTrayIcon>();
        tray->available = available;
        return tray;
    }

    SettingsStore settings;
    PresetFileDialogSeam* fileDialog = nullptr;
    CommonDialog dialogs;
    std::unique_ptr<FakeTrayIcon> tray;
    Form1 form;
    QList<Message> messages;
};

constexpr int twips(int value)
{
    return value / 15;
}

} // namespace

/// The main window against a real settings file, the real engine and a local HTTP server; the file
/// dialog, the tray host and the message boxes are stood in for.
class tst_Form1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWithEmptyStore();
    void controlsArePlacedAsLaidOut_data();
    void controlsArePlacedAsLaidOut();
    void minimizeAtStartupIsHonouredAtTheNextStart_data();
    void minimizeAtStartupIsHonouredAtTheNextStart();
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
    void closingDuringARunConsumesWhatWentThrough();
    void scheduleCallsTheGivenAction();

private:
    QString writeScript(const QString& name, const QByteArray& text) const;
    static void writeState(const QString& key, const QString& value);
    static QString storedState(const QString& key);

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_Form1::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"),
                     "<html><body><form><input type='text' name='q'></form></body></html>");
    m_server.setStalled(QStringLiteral("/stalled"));
    m_server.setPage(QStringLiteral("/send"), "<html><body><form action='/sent' method='post'>"
                                              "<input type='text' name='q'></form></body></html>");
}

void tst_Form1::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_folder->filePath(QStringLiteral("config")));
    m_server.clear();
}

void tst_Form1::cleanup()
{
    m_folder.reset();
}

QString tst_Form1::writeScript(const QString& name, const QByteArray& text) const
{
    const QString path = m_folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

void tst_Form1::writeState(const QString& key, const QString& value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillan"),
                       QStringLiteral("Quillan"));
    settings.setValue(QStringLiteral("save/") + key, value);
}

QString tst_Form1::storedState(const QString& key)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillan"),
                       QStringLiteral("Quillan"));
    return settings.value(QStringLiteral("save/") + key).toString();
}

void tst_Form1::firstStartWithEmptyStore()
{
    Program program;
    program.form.start();

    QVERIFY(program.form.isVisible());
    QVERIFY(!program.form.isMinimized());
    QCOMPARE(program.form.size(), QSize(twips(14955), twips(11805)));
    QCOMPARE(program.form.windowTitle(), QStringLiteral("Quillan - v1.5 - Corvantis"));
    QVERIFY(!program.form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!program.control<QCheckBox>("Check2")->isChecked());
    QVERIFY(!program.tray->isVisible());
    // The icon's record is filled all the same, ready for the first minimise.
    QCOMPARE(program.tray->toolTip, QStringLiteral("Quillmate"));
    QVERIFY(!program.tray->icon.isNull());
    QCOMPARE(storedState(QStringLiteral("state")), QString());
}

void tst_Form1::controlsArePlacedAsLaidOut_data()
{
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
}

void tst_Form1::controlsArePlacedAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, placeInTwips);
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);

    Program program;
    program.form.start();
    auto* widget = program.form.findChild<QWidget*>(name);
    QVERIFY(widget);

    const QRect place(widget->mapTo(&program.form, QPoint(0, 0)), widget->size());
    const QRect laidOut(twips(placeInTwips.x()), twips(placeInTwips.y()), twips(placeInTwips.width()),
                        twips(placeInTwips.height()));
    if (name == QLatin1String("Check2")) {
        // Grows to the left when a substitute font makes its caption wider.
        QCOMPARE(place.right(), laidOut.right());
        QCOMPARE(place.top(), laidOut.top());
        QCOMPARE(place.height(), laidOut.height());
        QVERIFY(place.width() >= laidOut.width());
        QVERIFY(place.width() >= widget->sizeHint().width());
    } else {
        QCOMPARE(place, laidOut);
    }
    QCOMPARE(widget->font().family(), family);
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->font().bold(), bold);
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(widget))
        text = frame->title();
    QCOMPARE(text, caption);
}

void tst_Form1::minimizeAtStartupIsHonouredAtTheNextStart_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray host") << true;
    QTest::newRow("no tray host") << false;
}

void tst_Form1::minimizeAtStartupIsHonouredAtTheNextStart()
{
    QFETCH(bool, trayAvailable);
    {
        Program first(trayAvailable);
        first.form.start();
        auto* box = first.control<QCheckBox>("Check2");
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("0"));
        box->click();
        QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
        // The setting waits for the next start.
        QVERIFY(first.form.isVisible());
    }

    Program next(trayAvailable);
    next.form.start();
    QVERIFY(next.control<QCheckBox>("Check2")->isChecked());
    QCOMPARE(storedState(QStringLiteral("state")), QStringLiteral("1"));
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

void tst_Form1::minimisingGoesIntoTheTrayOnlyWithATrayHost_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray host") << true;
    QTest::newRow("no tray host") << false;
}

void tst_Form1::minimisingGoesIntoTheTrayOnlyWithATrayHost()
{
    QFETCH(bool, trayAvailable);
    Program program(trayAvailable);
    program.form.start();

    program.form.showMinimized();

    QVERIFY(program.form.isMinimized());
    QCOMPARE(program.tray->isVisible(), trayAvailable);
    // The window goes once the state change is over.
    QCoreApplication::processEvents();
    QCOMPARE(program.form.isHidden(), trayAvailable);
}

void tst_Form1::onlyADoubleClickOnTheIconBringsTheWindowBack()
{
    writeState(QStringLiteral("state"), QStringLiteral("1"));
    Program program;
    program.form.start();
    QVERIFY(program.form.isHidden());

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
    QVERIFY(program.control<QCheckBox>("Check2")->isChecked());

    // Back in the tray the next time it is minimised.
    program.form.showMinimized();
    QVERIFY(program.tray->isVisible());
    QTRY_VERIFY(program.form.isHidden());
}

void tst_Form1::closingRemovesTheTrayIcon()
{
    writeState(QStringLiteral("state"), QStringLiteral("1"));
    Program program;
    QSignalSpy closed(&program.form, &Form1::closed);
    program.form.start();
    QVERIFY(program.tray->isVisible());

    program.form.close();

    QVERIFY(!program.tray->isVisible());
    QCOMPARE(closed.count(), 1);
}

void tst_Form1::createScriptTogglesTheHeight_data()
{
    QTest::addColumn<int>("heightBefore"); // in twips; 0: as start-up left it
    QTest::addColumn<int>("afterFirstPress");
    QTest::addColumn<int>("afterSecondPress");

    QTest::newRow("after start-up") << 0 << 7785 << 11805;
    QTest::newRow("any other height") << 9000 << 11805 << 7785;
}

void tst_Form1::createScriptTogglesTheHeight()
{
    QFETCH(int, heightBefore);
    QFETCH(int, afterFirstPress);
    QFETCH(int, afterSecondPress);

    Program program;
    program.form.start();
    if (heightBefore)
        program.form.setFixedHeight(twips(heightBefore));
    auto* button = program.control<QPushButton>("Command14");

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(program.form.height(), twips(afterFirstPress));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(program.form.height(), twips(afterSecondPress));
    QCOMPARE(program.form.width(), twips(14955));
}

void tst_Form1::runScriptRunsTheChosenScript()
{
    const QString url = m_server.url(QStringLiteral("/form")).toString();
    const QString script = writeScript(QStringLiteral("job.qls"), url.toUtf8() + "\r\n;text;q;=hello\r\n");
    QVERIFY(!script.isEmpty());
    Program program;
    program.form.start();
    program.fileDialog->answerNext({script});

    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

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
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/form")), 1);
    auto* view = program.control<QWebEngineView>("WebBrowser1");
    QCOMPARE(view->url().toString(), url);
    QVERIFY(program.messages.isEmpty());
    QVERIFY(program.control<QPushButton>("Command3")->isEnabled());

    // The status line: the loading state, and the address of a link under the pointer while there is one.
    QTRY_COMPARE(program.label("Label10"), WebEngineBrowser::DoneText);
    const QString link = m_server.url(QStringLiteral("/elsewhere")).toString();
    Q_EMIT view->page()->linkHovered(link);
    QCOMPARE(program.label("Label10"), link);
    Q_EMIT view->page()->linkHovered(QString());
    QCOMPARE(program.label("Label10"), WebEngineBrowser::DoneText);
}

void tst_Form1::cancelledDialogStartsNoRun()
{
    Program program;
    program.form.start();
    QSignalSpy running(&program.form.runner(), &ScriptRunner::runningChanged);
    program.fileDialog->cancelNext();

    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

    QCOMPARE(program.fileDialog->asked.size(), 1);
    QCOMPARE(running.count(), 0);
    // A run would have reset the error label first thing.
    QCOMPARE(program.label("Label11"), QStringLiteral("Error:"));
    QVERIFY(program.messages.isEmpty());
}

void tst_Form1::runScriptTakesTheFirstChosenFile_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("one file") << QStringList{QStringLiteral("first.qls")};
    QTest::newRow("two files") << QStringList{QStringLiteral("first.qls"), QStringLiteral("second.qls")};
}

void tst_Form1::runScriptTakesTheFirstChosenFile()
{
    QFETCH(QStringList, chosen);
    // Files that do not exist: the runner's message shows the path that it was given.
    QStringList paths;
    for (const QString& name : chosen)
        paths.append(m_folder->filePath(name));
    Program program;
    program.form.start();
    program.fileDialog->answerNext(paths);

    QTest::mouseClick(program.control<QPushButton>("Command3"), Qt::LeftButton);

    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().title, QString());
    QCOMPARE(program.messages.first().text,
             QStringLiteral("Script file '%1' don't exists!").arg(paths.first()));
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 0"));
}

void tst_Form1::oneRunAtATime()
{
    const QString missing = m_folder->filePath(QStringLiteral("missing.qls"));
    Program program;
    program.form.start();
    auto* runButton = program.control<QPushButton>("Command3");
    bool enabledDuringRun = true;
    ScriptRunner::Outcome secondRun = ScriptRunner::Outcome::Completed;
    // The message box of the first run is shown while that run is still in progress.
    program.form.setMessageSink([&](const QString&, const QString&) {
        enabledDuringRun = runButton->isEnabled();
        secondRun = program.form.RunScript(missing, 0, 0).outcome;
    });

    // As a schedule starts it, not through the button.
    program.form.RunScript(missing, 0, 0);

    QVERIFY(!enabledDuringRun);
    QCOMPARE(secondRun, ScriptRunner::Outcome::Busy);
    QVERIFY(runButton->isEnabled());
}

void tst_Form1::closingDuringARunEndsTheRun()
{
    const QString script = writeScript(QStringLiteral("stalled.qls"),
                                       m_server.url(QStringLiteral("/stalled")).toString().toUtf8() + "\r\n");
    QVERIFY(!script.isEmpty());
    Program program;
    program.form.start();
    // Closed while the run waits for a page that never comes.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.path == QLatin1String("/stalled"))
            program.form.close();
    });

    const ScriptRunner::Result result = program.form.RunScript(script, 0, 0);

    QCOMPARE(result.outcome, ScriptRunner::Outcome::Stopped);
    QVERIFY(!program.form.runner().isRunning());
    QVERIFY(!program.form.isVisible());
    QCOMPARE(program.label("Label6"), QStringLiteral("Executed:"));
    QVERIFY(program.messages.isEmpty());
}

void tst_Form1::storedPageWaitLimitEndsAStalledWait()
{
    writeState(QStringLiteral("pagetimeout"), QStringLiteral("2"));
    const QString script =
        writeScript(QStringLiteral("stalled.qls"),
                    m_server.url(QStringLiteral("/form")).toString().toUtf8() + "\r\n" +
                        m_server.url(QStringLiteral("/stalled")).toString().toUtf8() + "\r\n");
    Program program;
    program.form.start();
    QElapsedTimer clock;
    qint64 stalledAt = -1;
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.path == QLatin1String("/stalled"))
            stalledAt = clock.elapsed();
    });

    clock.start();
    const ScriptRunner::Result result = program.form.RunScript(script, 0, 0);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result.outcome, ScriptRunner::Outcome::Completed);
    QCOMPARE(program.label("Label6"), QStringLiteral("Executed: 1 / 1"));
    QCOMPARE(program.label("Label11"), QStringLiteral("Error: 1")); // the page did not come
    // The stored 2 s ended the wait, not the default 60 s, and not before they were over.
    QVERIFY(stalledAt >= 0);
    QVERIFY2(elapsed >= 2000 && elapsed - stalledAt <= 3500,
             qPrintable(QString::number(elapsed - stalledAt)));
}

void tst_Form1::closingDuringARunConsumesWhatWentThrough()
{
    const QByteArray records = "a;\r\nb;\r\nc;\r\n";
    QFile data(m_folder->filePath(QStringLiteral("data.txt")));
    QVERIFY(data.open(QIODevice::WriteOnly) && data.write(records) == records.size());
    data.close();
    const QByteArray page = m_server.url(QStringLiteral("/send")).toString().toUtf8();
    const QString script =
        writeScript(QStringLiteral("hot.qls"), page +
                                                   "\r\nuse{data.txt|;}\r\n;text;q;={0}\r\n"
                                                   ";submit;x;\r\n" +
                                                   page + "\r\n");
    Program program;
    program.form.start();
    // Closed while the second record's form is on its way: that one counts as sent, the third stays.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", QStringLiteral("/sent")) == 2)
            program.form.close();
    });

    const ScriptRunner::Result result = program.form.RunScript(script, -1, 0);

    QCOMPARE(result.outcome, ScriptRunner::Outcome::Stopped);
    QStringList sent;
    for (const RecordedRequest& request : m_server.requestsFor("POST", QStringLiteral("/sent")))
        sent.append(request.value(QStringLiteral("q")));
    QCOMPARE(sent, (QStringList{"a", "b"}));
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), QByteArray("c;\r\n"));
}

void tst_Form1::scheduleCallsTheGivenAction()
{
    Program program;
    program.form.start();
    auto* button = program.control<QPushButton>("Command13");
    QTest::mouseClick(button, Qt::LeftButton); // no schedule window yet: nothing happens

    int calls = 0;
    program.form.setScheduleAction([&calls] { ++calls; });
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(calls, 1);
}

int main(int argc, char* argv[])
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    tst_Form1 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1.moc"
