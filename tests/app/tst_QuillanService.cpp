// quillan-service as it runs on a server: the real program as a child process, its own settings and
// data folders (XDG_CONFIG_HOME, XDG_DATA_HOME), against the tests' HTTP server. Its timers tick every
// QUILLAN_SERVICE_TICK_MS milliseconds, which only tests set; a hot-folder script still waits for its
// files to stand still for five seconds before it runs.

#include "QuillanRunProgram.h"
#include "core/SettingsStore.h"
#include "execution/journal/RunJournal.h"
#include "scheduling/ScheduleService.h"
#include "support/ManualClock.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int RunLimitMs = 90000;

QByteArray records(int first, int last)
{
    QByteArray bytes;
    for (int record = first; record <= last; ++record)
        bytes += "r" + QByteArray::number(record) + ";\r\n";
    return bytes;
}

QStringList names(int first, int last)
{
    QStringList list;
    for (int record = first; record <= last; ++record)
        list.append(QStringLiteral("r%1").arg(record));
    return list;
}

} // namespace

class TestQuillanService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void hotFolderSendsEveryRecordOnceAndDeletesTheDataFile();
    void scriptNameWithALineBreakForgesNoLogLine();
    void intervalScheduleTakesItsRecordsAtEachTick();
    void refusedRecordLeavesAPictureOfItsPage_data();
    void refusedRecordLeavesAPictureOfItsPage();
    void stopDuringARunKeepsWhatWasNotSent_data();
    void stopDuringARunKeepsWhatWasNotSent();
    void oneOwnerOfTheSchedules();
    void settingsFileThatIsAPipeHoldsNothingUp();

private:
    QString settingsPath() const { return m_home->filePath(QStringLiteral("config/Quillan/Quillan.ini")); }
    QString lockPath() const
    {
        return m_home->filePath(QStringLiteral("data/Quillan/Quillan/schedules.lock"));
    }
    /// The settings file as the window would have left it, with `extra` at its end.
    void writeSettings(const QByteArray& sections) const;
    /// A hot folder with the form script and its data file of `count` records, in the settings.
    QString hotFolder(int count, const QByteArray& extraSettings = QByteArray(),
                      const QByteArray& saveSettings = QByteArray());
    std::unique_ptr<QProcess> start();
    /// Sends the signal and waits until it has ended.
    QuillanRunProgram::Ended stop(QProcess& service, int signalNumber = SIGTERM);

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestQuillanService::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), plainFormPage());
    QVERIFY(m_program.install(QStringLiteral("quillan-service")));
}

void TestQuillanService::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QUILLAN_SERVICE_TICK_MS"), QStringLiteral("300"));
    m_program.setEnvironment(environment);
    m_server.clear();
    m_server.setDelay(QStringLiteral("/sent"), 0);
}

void TestQuillanService::cleanup()
{
    m_home.reset();
}

void TestQuillanService::writeSettings(const QByteArray& sections) const
{
    QDir().mkpath(QFileInfo(settingsPath()).path());
    writeIn(QFileInfo(settingsPath()).path(), QStringLiteral("Quillan.ini"), sections);
}

QString TestQuillanService::hotFolder(int count, const QByteArray& extraSettings,
                                      const QByteArray& saveSettings)
{
    const QString folder = m_home->filePath(QStringLiteral("hot"));
    QDir().mkpath(folder);
    writeFormScript(folder, m_server.url(QStringLiteral("/form")).toString().toUtf8());
    writeIn(folder, QStringLiteral("data.txt"), records(1, count));
    writeSettings("[save]\nhot=1\n" + saveSettings + "\n[hotlist]\nanzahl=1\n1a=" + folder.toUtf8() + "\n" +
                  extraSettings);
    return folder + QStringLiteral("/data.txt");
}

std::unique_ptr<QProcess> TestQuillanService::start()
{
    auto service = m_program.start({});
    if (!service->waitForStarted())
        qFatal("quillan-service did not start");
    return service;
}

QuillanRunProgram::Ended TestQuillanService::stop(QProcess& service, int signalNumber)
{
    ::kill(pid_t(service.processId()), signalNumber);
    return QuillanRunProgram::finish(service);
}

void TestQuillanService::hotFolderSendsEveryRecordOnceAndDeletesTheDataFile()
{
    // The window's settings, with a line at the end that no INI reader can make sense of.
    const QString data = hotFolder(3, "[broken\n");
    const auto service = start();

    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data), RunLimitMs);
    // A few more ticks: the script stays, its data file is gone, nothing more is sent.
    QTest::qWait(1500);
    QCOMPARE(namesPosted(m_server, QStringLiteral("/sent")), names(1, 3));
    QVERIFY(QFile::exists(QFileInfo(data).path() + QStringLiteral("/run.qls")));

    const QuillanRunProgram::Ended ended = stop(*service);
    QCOMPARE(ended.exitCode, 128 + SIGTERM);
    const QString log = QString::fromLocal8Bit(ended.err);
    QVERIFY2(log.contains(
                 QStringLiteral("quillan.hotfolder: run of %1/run.qls started").arg(QFileInfo(data).path())),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("ended: 3 sent, 0 refused, 0 not gone through")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("could not be read whole")), 1);
    // The file as it was found lies beside it.
    const QStringList copies = QDir(QFileInfo(settingsPath()).path())
                                   .entryList({QStringLiteral("Quillan.ini.damaged-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(QFileInfo(settingsPath()).path() + QLatin1Char('/') + copies.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll().endsWith("[broken\n"));
}

void TestQuillanService::scriptNameWithALineBreakForgesNoLogLine()
{
    const QString data = hotFolder(1);
    const QString folder = QFileInfo(data).path();
    const QString forged = QStringLiteral("run\nquillan.hotfolder: run of forged ended: 999 sent.qls");
    QVERIFY(QFile::rename(folder + QStringLiteral("/run.qls"), folder + QLatin1Char('/') + forged));
    const auto service = start();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data), RunLimitMs);
    const QString log = QString::fromLocal8Bit(stop(*service).err);
    QVERIFY2(
        log.contains(QStringLiteral("/run\\nquillan.hotfolder: run of forged ended: 999 sent.qls started")),
        qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("\nquillan.hotfolder: run of forged")), qPrintable(log));
}

void TestQuillanService::refusedRecordLeavesAPictureOfItsPage_data()
{
    QTest::addColumn<QByteArray>("saveSettings");
    QTest::newRow("1 page") << QByteArray();
    // Answers that take a while make the further pages take records too.
    QTest::newRow("3 pages") << QByteArray("pages=3\n");
}

void TestQuillanService::refusedRecordLeavesAPictureOfItsPage()
{
    QFETCH(QByteArray, saveSettings);
    // Two records have none of the fields the script needs.
    const QString data = hotFolder(6, QByteArray(), saveSettings);
    writeIn(QFileInfo(data).path(), QStringLiteral("data.txt"),
            "r1;\r\nbroken\r\nr3;\r\nr4;\r\nr5;\r\nbroken\r\n");
    m_server.setDelay(QStringLiteral("/sent"), 300);
    const auto service = start();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(data), RunLimitMs);
    stop(*service);
    QStringList sent = namesPosted(m_server, QStringLiteral("/sent"));
    sent.sort();
    QCOMPARE(sent, (QStringList{"r1", "r3", "r4", "r5"}));

    // Without a window or a display, the page as it stood is in the journal's folder, named by its line.
    const QDir journal(m_home->filePath(QStringLiteral("data/Quillan/Quillan/journal")));
    const QStringList pictures = journal.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pictures.size(), 2);
    const QStringList days = journal.entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    QCOMPARE(days.size(), 1);
    QFile day(journal.filePath(days.first()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QByteArray lines = day.readAll();
    for (const QString& line : {QStringLiteral("_run_line2.png"), QStringLiteral("_run_line6.png")}) {
        const auto named = std::find_if(pictures.begin(), pictures.end(),
                                        [&line](const QString& picture) { return picture.endsWith(line); });
        QVERIFY2(named != pictures.end(), qPrintable(pictures.join(',')));
        QFile picture(journal.filePath(*named));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QVERIFY(picture.read(4) == "\x89PNG");
        QVERIFY(lines.contains(named->toUtf8()));
    }
    // The run is the service's, so that its report tells it from the window's hot-folder runs.
    const QList<QJsonObject> runs = RunJournal::read(day.fileName());
    QVERIFY(!runs.isEmpty());
    QCOMPARE(runs.last().value("kind").toString(), "run");
    QCOMPARE(runs.last().value("startedBy").toString(), "hot folder");
    QCOMPARE(runs.last().value("byService").toBool(), true);
}

void TestQuillanService::intervalScheduleTakesItsRecordsAtEachTick()
{
    const QString folder = m_home->filePath(QStringLiteral("interval"));
    QDir().mkpath(folder);
    const QString script = writeFormScript(folder, m_server.url(QStringLiteral("/form")).toString().toUtf8());
    const QString data = writeIn(folder, QStringLiteral("data.txt"), records(1, 3));
    const QByteArray today =
        QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddd")).left(2).toUtf8();
    // Every minute (a tick here), one record a run.
    writeSettings("[save]\ntime=1\n\n[list]\nanzahl=1\n1a=" + script.toUtf8() + "\n1b=1\n1c=" + today +
                  "\n1d=1\n");
    const auto service = start();

    QTRY_COMPARE_WITH_TIMEOUT(namesPosted(m_server, QStringLiteral("/sent")).size(), 3, RunLimitMs);
    QFile file(data);
    QTRY_VERIFY_WITH_TIMEOUT(file.size() == 0, 10000);
    QCOMPARE(namesPosted(m_server, QStringLiteral("/sent")), names(1, 3));

    const QuillanRunProgram::Ended ended = stop(*service);
    QCOMPARE(ended.exitCode, 128 + SIGTERM);
    const QString log = QString::fromLocal8Bit(ended.err);
    QCOMPARE(
        log.count(QStringLiteral("quillan.schedule: run of %1 ended: 1 sent, 0 refused, 0 not gone through")
                      .arg(script)),
        3);
}

void TestQuillanService::stopDuringARunKeepsWhatWasNotSent_data()
{
    QTest::addColumn<QByteArray>("saveSettings");
    QTest::addColumn<int>("pages");
    QTest::newRow("1 page") << QByteArray() << 1;
    QTest::newRow("3 pages") << QByteArray("pages=3\n") << 3;
}

void TestQuillanService::stopDuringARunKeepsWhatWasNotSent()
{
    QFETCH(QByteArray, saveSettings);
    QFETCH(int, pages);
    const QString data = hotFolder(20, QByteArray(), saveSettings);
    // Slow enough that the run is still going when the signal arrives.
    m_server.setDelay(QStringLiteral("/sent"), 200);
    const auto service = start();
    QObject duringThisTest;
    connect(&m_server, &TestHttpServer::requestReceived, &duringThisTest,
            [&](const RecordedRequest& request) {
                if (request.method == "POST" && namesPosted(m_server, QStringLiteral("/sent")).size() == 3)
                    ::kill(pid_t(service->processId()), SIGTERM);
            });

    const QuillanRunProgram::Ended ended = QuillanRunProgram::finish(*service);
    QCOMPARE(ended.exitCode, 128 + SIGTERM);
    QStringList sent = namesPosted(m_server, QStringLiteral("/sent"));
    QVERIFY2(sent.size() >= 3 && sent.size() < 20, qPrintable(sent.join(',')));
    // The pages take the records in order; those whose forms were out when the stop came are sent.
    QVERIFY2(sent.size() <= 2 + pages, qPrintable(sent.join(',')));
    // The records sent are out of the data file; the rest stay in it, byte for byte and in order.
    QByteArray left;
    for (int record = 1; record <= 20; ++record) {
        const int times = int(sent.count(QStringLiteral("r%1").arg(record)));
        QVERIFY(times <= 1);
        if (times == 0)
            left += records(record, record);
    }
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), left);
    if (pages == 1)
        QCOMPARE(sent, names(1, int(sent.size())));
    QVERIFY2(QString::fromLocal8Bit(ended.err).contains(QStringLiteral("stopped")), ended.err.constData());
}

void TestQuillanService::oneOwnerOfTheSchedules()
{
    writeSettings("[save]\nhot=1\n");
    const auto first = start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath()), 30000);

    // A second service has nothing to do.
    const QuillanRunProgram::Ended second = m_program.run({});
    QCOMPARE(second.exitCode, 2);
    QVERIFY2(second.err.contains("another quillan-service (pid " + QByteArray::number(first->processId())),
             second.err.constData());

    // The window, meanwhile, edits but does not run, and says who does.
    SettingsStore settings(settingsPath());
    ManualClock clock;
    int windowRuns = 0;
    auto window = std::make_unique<ScheduleService>(
        settings, clock,
        [&windowRuns](const RunRequest&, const RunGate::Done&) {
            ++windowRuns;
            return false;
        },
        ScheduleService::Role::Window, lockPath());
    window->load();
    QVERIFY(!window->runsSchedules());
    QCOMPARE(window->ownerNote(),
             QStringLiteral("Schedules are run by quillan-service (pid %1).").arg(first->processId()));

    // Killed, the service leaves its lock behind; the window's next tick takes it over.
    const QuillanRunProgram::Ended killed = stop(*first, SIGKILL);
    QVERIFY(killed.crashed);
    QVERIFY(QFile::exists(lockPath()));
    window->tickHotFolders();
    QVERIFY(window->runsSchedules());
    QVERIFY(window->ownerNote().isEmpty());
    QCOMPARE(windowRuns, 0); // no hot folder: nothing to run
}

void TestQuillanService::settingsFileThatIsAPipeHoldsNothingUp()
{
    // A named pipe that nobody writes, where the settings file belongs.
    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);

    // The help names the file without opening it.
    const QuillanRunProgram::Ended help = m_program.run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(settingsPath().toLocal8Bit()), help.out.constData());

    // Serving goes on with the defaults, says why, and ends when told.
    const auto service = start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath()), 30000);
    const QuillanRunProgram::Ended stopped = stop(*service);
    QCOMPARE(stopped.exitCode, 128 + SIGTERM);
    QVERIFY2(stopped.err.contains("it is not a regular file"), stopped.err.constData());
}

QTEST_GUILESS_MAIN(TestQuillanService)
#include "tst_QuillanService.moc"
