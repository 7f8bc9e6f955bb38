// The schedules without a window: the service reading the store at every tick, and one process of
// the user running them. Two services in this process stand for two programs: the lock names the
// process, so the second cannot take it while the first holds it. The real engine runs the scripts
// against the tests' HTTP server; ticks are driven by hand and the clock is set.

#include "ServiceOnEngine.h"
#include "execution/page/EngineSetup.h"
#include "scheduling/HotFolderWatcher.h"
#include "scheduling/ScheduleStore.h"
#include "support/ManualClock.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class TestScheduleService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void serviceSeesEditsAtTheNextTick();
    void onlyTheHolderRunsAndTheOtherTakesOver();

private:
    /// A hot folder holding a script without a data-file line, which runs at every tick.
    QString hotFolderWithScript() const;
    /// Returns when the tick's runs have ended.
    void tick(ServiceOnEngine& program);
    int opened() const { return m_server.countFor("GET", QStringLiteral("/form")); }

    TestHttpServer m_server;
    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestScheduleService::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), "<html><body><form></form></body></html>");
}

void TestScheduleService::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_server.clear();
}

void TestScheduleService::cleanup()
{
    m_root.reset();
}

QString TestScheduleService::hotFolderWithScript() const
{
    const QString folder = m_root->filePath(QStringLiteral("hot"));
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/job.qls"));
    const QByteArray text = m_server.url(QStringLiteral("/form")).toString().toUtf8() + "\r\n";
    if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
        qFatal("cannot write the script");
    return folder;
}

void TestScheduleService::tick(ServiceOnEngine& program)
{
    m_clock.advance(HotFolderWatcher::TickPeriod);
    program.service->tickHotFolders();
    QTRY_VERIFY_WITH_TIMEOUT(!program.service->hotFolderWatcher().isSweeping(), 30000);
}

void TestScheduleService::serviceSeesEditsAtTheNextTick()
{
    ServiceOnEngine service(m_root->path(), m_clock, ScheduleService::Role::Service);
    service.service->load();
    QVERIFY(service.service->runsSchedules());

    // The window (or a hand edit) changes the file behind the service's back.
    SettingsStore windowSettings(m_root->filePath(QStringLiteral("Quillan.ini")));
    ScheduleStore window(windowSettings);
    QVERIFY(window.addHotFolder(hotFolderWithScript()).written);
    tick(service);
    tick(service);
    QCOMPARE(opened(), 0); // the switch is off

    QVERIFY(window.setHotFolderSwitch(true));
    tick(service);
    tick(service);
    QCOMPARE(opened(), 1);

    QVERIFY(window.setHotFolderSwitch(false));
    tick(service);
    QCOMPARE(opened(), 1);
    QVERIFY(window.setHotFolderSwitch(true));
    QVERIFY(window.clearHotFolders());
    tick(service);
    QCOMPARE(opened(), 1);
}

void TestScheduleService::onlyTheHolderRunsAndTheOtherTakesOver()
{
    {
        SettingsStore settings(m_root->filePath(QStringLiteral("Quillan.ini")));
        ScheduleStore store(settings);
        QVERIFY(store.addHotFolder(hotFolderWithScript()).written);
        QVERIFY(store.setHotFolderSwitch(true));
    }
    auto service = std::make_unique<ServiceOnEngine>(m_root->path(), m_clock, ScheduleService::Role::Service);
    service->service->load();
    ServiceOnEngine window(m_root->path(), m_clock, ScheduleService::Role::Window);
    window.service->load();
    QVERIFY(service->service->runsSchedules());
    QVERIFY(!window.service->runsSchedules());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(window.service->ownerNote(), QStringLiteral("Schedules are run by %1 (pid %2).")
                                              .arg(program)
                                              .arg(QCoreApplication::applicationPid()));

    for (int ticks = 0; ticks < 3; ++ticks) {
        tick(window);
        tick(*service);
    }
    QCOMPARE(opened(), 2); // the service's second and third tick; none of the window's

    // The service ends: the window's next tick runs the schedules, and its line goes.
    service.reset();
    m_server.clear();
    tick(window);
    QVERIFY(window.service->runsSchedules());
    QVERIFY(window.service->ownerNote().isEmpty());
    tick(window);
    QCOMPARE(opened(), 1);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestScheduleService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScheduleService.moc"
