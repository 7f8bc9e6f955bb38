// The main window and the runs nobody watches: what a schedule or a hot folder ran is told by a
// notification of the tray icon, once per problem, and no box waits for a click; a box never quotes a
// script line whole. Real runs on the real engine against the tests'
// HTTP server, real files; the tray host and the person who closes boxes are stood in for.

#include "TestProgram.h"
#include "core/BoundedText.h"
#include "core/EventPump.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "scheduling/HotFolderWatcher.h"
#include "support/FileBytes.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

namespace {

const QByteArray FormPage =
    "<html><body><form action='/sent' method='post'><input name='q'></form></body></html>";
const QByteArray BrokenTargetPage =
    "<html><body><form action='/broken' method='post'><input name='q'></form></body></html>";

/// The program after start-up, with its schedule window, putting "error.txt" into `folder`.
struct Started : TestProgram
{
    explicit Started(const QString& folder)
        : TestProgram(SettingsFile::path(), true, RunEnvironment{folder, folder})
    {
        addScheduleWindow();
        form.start();
    }

    QStringList noticeTexts() const
    {
        QStringList texts;
        for (const FakeTrayIcon::Notice& notice : tray->notices)
            texts.append(notice.title + QLatin1Char('|') + notice.text);
        return texts;
    }
};

} // namespace

class TestForm1Unattended : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void brokenHotFolderScriptIsToldOnce();
    void unattendedRunsAreToldByNotification_data();
    void unattendedRunsAreToldByNotification();
    void hugeAddressLineGivesAShortBox();
    void aScheduleLeavesThePersonsPageAlone();

private:
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    /// "run.qls" opening `start`, sending the one field of each record of "data.txt", and going back.
    QString writeScript(const QString& start) const;

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestForm1Unattended::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), FormPage);
    m_server.setPage(QStringLiteral("/toBroken"), BrokenTargetPage);
    m_server.setFault(QStringLiteral("/broken"), TestHttpServer::Fault::ServerError);
    m_server.setPage(QStringLiteral("/personsPage"), FormPage);
}

void TestForm1Unattended::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SettingsFile::path() = path(QStringLiteral("Quillan.ini"));
    m_server.clear();
}

void TestForm1Unattended::cleanup()
{
    m_dir.reset();
}

QString TestForm1Unattended::writeScript(const QString& start) const
{
    const QByteArray page = m_server.url(start).toString().toUtf8();
    const QString script = path(QStringLiteral("run.qls"));
    if (!writeWhole(script, page + "\r\nuse{data.txt|;}\r\n;text;q;={0}\r\n;submit;x;\r\n" + page + "\r\n"))
        return {};
    return script;
}

void TestForm1Unattended::brokenHotFolderScriptIsToldOnce()
{
    const QString folder = path(QStringLiteral("hot"));
    QVERIFY(QDir().mkpath(folder));
    const QString script = QDir(folder).filePath(QStringLiteral("broken.qls"));
    QVERIFY(writeWhole(script, "not an address\r\n"));
    Started program(m_dir->path());
    program.schedule->hotFolderWatcher().append({1, folder});
    // Every ten seconds, as the timer ticks; a script is run once it has stood still between two ticks.
    const auto ticks = [&](int count) {
        for (int tick = 0; tick < count; ++tick) {
            program.schedule->hotFolderWatcher().tick();
            QTRY_VERIFY_WITH_TIMEOUT(!program.schedule->hotFolderWatcher().isSweeping(), 30000);
            program.clock.advance(HotFolderWatcher::TickPeriod);
        }
    };

    ticks(6);

    QVERIFY(program.messages.shown.isEmpty());
    const QString told =
        QStringLiteral("Quillan: broken.qls|%1\nThe first line of the script must be the URL.").arg(script);
    QCOMPARE(program.noticeTexts(), QStringList{told});

    // A changed script is a new occasion, even when it is broken the same way.
    QVERIFY(writeWhole(script, "still not an address\r\n"));
    ticks(6);
    QCOMPARE(program.noticeTexts(), (QStringList{told, told}));
    QVERIFY(program.messages.shown.isEmpty());
}

void TestForm1Unattended::unattendedRunsAreToldByNotification_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("notice"); // after the script's path; empty: none

    QTest::newRow("a record did not go through")
        << "/toBroken"
        << QStringLiteral(
               "1 record was refused or did not go through (see \"error.txt\")\nThe first: the page "
               "after sending could not be loaded: %1: HTTP 500")
               .arg(m_server.url(QStringLiteral("/broken")).toString());
    QTest::newRow("the start page did not load")
        << "/broken"
        << QStringLiteral("The start page could not be loaded, so nothing was sent: the page could not be "
                          "loaded: %1: HTTP 500")
               .arg(m_server.url(QStringLiteral("/broken")).toString());
    QTest::newRow("every record went through") << "/form" << QString();
}

void TestForm1Unattended::unattendedRunsAreToldByNotification()
{
    QFETCH(QString, start);
    QFETCH(QString, notice);
    const QString script = writeScript(start);
    QVERIFY(writeWhole(path(QStringLiteral("data.txt")), "a;\r\n"));
    Started program(m_dir->path());
    const QStringList told =
        notice.isEmpty() ? QStringList() : QStringList{"Quillan: run.qls|" + script + "\n" + notice};

    // As a schedule runs it, twice with the same files: told once.
    const auto runAsScheduled = [&] {
        bool ended = false;
        QVERIFY(program.scheduleService->gate().start(
            RunRequest{script, RecordChoice::eachRecord(), false, RunStart::IntervalEntry}, this,
            [&ended](const RunResult&) { ended = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    };
    for (int run = 0; run < 2; ++run)
        runAsScheduled();
    QCoreApplication::processEvents(); // what a run leaves to be shown
    QCOMPARE(program.noticeTexts(), told);
    QVERIFY(program.messages.shown.isEmpty());

    // Another record in the data file: told again.
    QVERIFY(writeWhole(path(QStringLiteral("data.txt")), "aa;\r\n"));
    runAsScheduled();
    QCOMPARE(program.noticeTexts(), told + told);
    QCoreApplication::processEvents();
    QVERIFY(program.messages.shown.isEmpty());
}

void TestForm1Unattended::hugeAddressLineGivesAShortBox()
{
    const QString script = path(QStringLiteral("huge.qls"));
    QVERIFY(writeWhole(script, "http://" + QByteArray(10 * 1024 * 1024, 'a') + ".example\r\n"));
    Started program(m_dir->path());
    program.session.setPageTimeoutSeconds(5);

    runToEnd(program.session, RunRequest{script});
    QCoreApplication::processEvents();

    QCOMPARE(program.messages.shown.size(), 1);
    const QString text = program.messages.shown.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The start page could not be loaded, so nothing was sent: ")),
             qPrintable(text.left(200)));
    QVERIFY2(text.size() <= ShownMessageChars, qPrintable(QString::number(text.size())));
    QVERIFY(text.contains(QStringLiteral("http://aaaa")));
}

void TestForm1Unattended::aScheduleLeavesThePersonsPageAlone()
{
    const QString script = writeScript(QStringLiteral("/form"));
    QVERIFY(writeWhole(path(QStringLiteral("data.txt")), "scheduled;\r\n"));
    Started program(m_dir->path());
    const QString ownTitle = program.form.windowTitle();
    // Someone is filling in a form in the window.
    QVERIFY(program.session.openPage(m_server.url(QStringLiteral("/personsPage")).toString()));
    QWebEnginePage& shown = *program.session.page();
    const auto typed = [&shown] {
        return EventPump::await<QString>([&shown](auto answer) {
            shown.runJavaScript(QStringLiteral("document.forms[0].q.value"),
                                [answer](const QVariant& value) { answer(value.toString()); });
        });
    };
    shown.runJavaScript(QStringLiteral("document.forms[0].q.value = 'half typed'"));
    QCOMPARE(typed(), QStringLiteral("half typed"));
    QWidget* const focused = QApplication::focusWidget();
    // The schedule's record takes a moment to be answered, long enough to be seen going.
    m_server.setDelay(QStringLiteral("/sent"), 1500);

    bool ended = false;
    QVERIFY(program.scheduleService->gate().start(
        RunRequest{script, RecordChoice::eachRecord(), false, RunStart::IntervalEntry}, this,
        [&ended](const RunResult&) { ended = true; }));
    QTRY_COMPARE_WITH_TIMEOUT(program.form.windowTitle(), ownTitle + " [schedule: run.qls, record 1 of 1]",
                              10000);
    // The window's own runs are not held up by it.
    QVERIFY(program.control<QPushButton>("Command3")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    m_server.setDelay(QStringLiteral("/sent"), 0);

    QCOMPARE(m_server.requestsFor("POST", QStringLiteral("/sent")).size(), 1);
    QCOMPARE(program.form.windowTitle(), ownTitle);
    QCOMPARE(shown.url(), m_server.url(QStringLiteral("/personsPage")));
    QCOMPARE(typed(), QStringLiteral("half typed"));
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(program.tray->notices.isEmpty());
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    TestForm1Unattended test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1Unattended.moc"
