// The interval scheduler with the real runner on the real engine against the tests' HTTP server: what
// runs at a tick, in which order, with how many records, and what happens to a schedule that falls due
// while another run is in progress. The clock is set, so no test waits for a minute or a weekday.

#include "ServiceOnEngine.h"
#include "execution/page/EngineSetup.h"
#include "scheduling/IntervalScheduler.h"
#include "support/ManualClock.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

/// Long enough for a few runs on a busy machine.
constexpr int RunsMs = 30000;

const QByteArray FormPage = "<html><body><form action='/sent' method='post'>"
                            "<input name='who'></form></body></html>";

} // namespace

class TestIntervalScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyTickCountsAMinute();
    void dueEntriesRunInListOrderWithTheirRecords();
    void dueDuringAnotherRun_data();
    void dueDuringAnotherRun();
    void browserBusyElsewhereHoldsTheQueue();

private:
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    QString addressScript(const QString& name, const QString& path) const;
    QByteArray url(const QString& path) const { return m_server.url(path).toString().toUtf8(); }
    /// Nothing waits, and no run is in progress or still telling its end.
    bool idle() const { return !m_run->service->gate().isBusy() && m_scheduler->waiting().isEmpty(); }

    TestHttpServer m_server;
    ManualClock m_clock{QDateTime(QDate(2024, 1, 7), QTime(9, 0))}; // a Sunday
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ServiceOnEngine> m_run;
    IntervalScheduler* m_scheduler = nullptr;
};

void TestIntervalScheduler::initTestCase()
{
    QVERIFY(m_server.listen());
    for (const char* path : {"/a", "/b", "/form"})
        m_server.setPage(QLatin1String(path), FormPage);
    m_server.setStalled(QStringLiteral("/stalled"));
}

void TestIntervalScheduler::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_run = std::make_unique<ServiceOnEngine>(m_folder->path(), m_clock);
    m_scheduler = &m_run->service->intervalScheduler();
    m_server.clear();
}

void TestIntervalScheduler::cleanup()
{
    m_scheduler = nullptr;
    m_run.reset();
    m_folder.reset();
}

QString TestIntervalScheduler::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestIntervalScheduler::addressScript(const QString& name, const QString& path) const
{
    return writeFile(name, url(path) + "\r\n");
}

void TestIntervalScheduler::everyTickCountsAMinute()
{
    m_scheduler->tick();
    m_scheduler->tick();
    QCOMPARE(m_scheduler->minuteCount(), 2);

    // Entries of other days, or not yet due, only count.
    m_scheduler->setEntries(
        {{1, addressScript("a.qls", "/a"), "1", "Mo", ""}, {2, addressScript("b.qls", "/b"), "4", "Su", ""}});
    m_scheduler->tick();
    QCOMPARE(m_scheduler->minuteCount(), 3);
    QVERIFY(m_scheduler->waiting().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(m_server.requests().isEmpty());
}

void TestIntervalScheduler::dueEntriesRunInListOrderWithTheirRecords()
{
    const QString data = writeFile("people.txt", "r1;\r\nr2;\r\nr3;\r\nr4;\r\nr5;\r\n");
    const QString records = writeFile(
        "records.qls",
        url("/form") + "\r\nuse{people.txt|;}\r\n0;text;who;={0}\r\n0;submit;x;\r\n" + url("/form") + "\r\n");
    // List order, not slot order: the entry in slot 4 comes first.
    m_scheduler->setEntries({{4, addressScript("a.qls", "/a"), "2", "Su", ""},
                             {1, records, "1", "Su", "2"},
                             {2, addressScript("b.qls", "/b"), "1", "Sa", ""}});

    m_scheduler->tick();
    QTRY_VERIFY_WITH_TIMEOUT(idle(), RunsMs);
    m_scheduler->tick();
    QTRY_VERIFY_WITH_TIMEOUT(idle(), RunsMs);

    QStringList arrived;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.path == QLatin1String("/a"))
            arrived.append(QStringLiteral("a"));
        else if (request.method == "POST")
            arrived.append(request.value(QStringLiteral("who")));
    }
    // Two records a run; the first tick is no multiple of 2.
    QCOMPARE(arrived, (QStringList{"r1", "r2", "a", "r3", "r4"}));
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/b")), 0);
    QFile left(data);
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(left.readAll(), QByteArray("r5;\r\n\r\n"));
}

void TestIntervalScheduler::dueDuringAnotherRun_data()
{
    QTest::addColumn<QString>("meanwhile"); // what the user does while the entry waits
    QTest::addColumn<int>("runsAfter");

    QTest::newRow("nothing: runs once") << "" << 1;
    QTest::newRow("removes the entry") << "remove" << 0;
    QTest::newRow("clears the list") << "clear" << 0;
    QTest::newRow("closes the program") << "stop" << 0;
}

void TestIntervalScheduler::dueDuringAnotherRun()
{
    QFETCH(QString, meanwhile);
    QFETCH(int, runsAfter);
    m_scheduler->setEntries({{3, addressScript("a.qls", "/a"), "1", "Su", ""}});
    const QString stalled = addressScript("stalled.qls", "/stalled");
    int runsDuringTheWait = -1;
    QObject duringThisTest; // the connection ends with the test
    connect(&m_server, &TestHttpServer::requestReceived, &duringThisTest,
            [&](const RecordedRequest& request) {
                if (request.path != QLatin1String("/stalled"))
                    return;
                // Three minutes pass while the page does not come; the entry falls due at each.
                for (int minute = 0; minute < 3; ++minute)
                    m_scheduler->tick();
                QCOMPARE(m_scheduler->waiting(), QList<int>{3});
                if (meanwhile == QLatin1String("remove"))
                    m_scheduler->remove(3);
                else if (meanwhile == QLatin1String("clear"))
                    m_scheduler->clear();
                else if (meanwhile == QLatin1String("stop"))
                    m_scheduler->stop();
                // Ended only after the wait has handled what the ticks posted.
                QTimer::singleShot(0, &duringThisTest, [&] {
                    runsDuringTheWait = m_server.countFor("GET", QStringLiteral("/a"));
                    m_run->runner().requestStop();
                });
            });

    // Started as the "Run script" button starts it, not through the schedules.
    const RunResult first = runToEnd(m_run->session, RunRequest{stalled});

    QCOMPARE(first.outcome, RunOutcome::Stopped);
    QCOMPARE(runsDuringTheWait, 0);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), RunsMs);
    // Whatever the end of the run posted is handled: a second run would start here, and end.
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(idle(), RunsMs);
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/a")), runsAfter);
    QCOMPARE(m_scheduler->minuteCount(), 3);
}

void TestIntervalScheduler::browserBusyElsewhereHoldsTheQueue()
{
    m_scheduler->setEntries(
        {{1, addressScript("a.qls", "/a"), "1", "Su", ""}, {2, addressScript("b.qls", "/b"), "1", "Su", ""}});
    // Someone else uses the browser (the script generator walking a page) without a run of the runner.
    m_run->service->gate().setBrowserBusy(true);

    m_scheduler->tick();
    QCoreApplication::processEvents();
    QCOMPARE(m_scheduler->waiting(), (QList<int>{1, 2}));
    QVERIFY(m_server.requests().isEmpty());

    m_run->service->gate().setBrowserBusy(false);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), RunsMs);
    const QList<RecordedRequest> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/a"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/b"));
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestIntervalScheduler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_IntervalScheduler.moc"
