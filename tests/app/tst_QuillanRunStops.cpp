// quillan-run stopped by signals and killed outright while it consumes its data file, on one page and
// on several: no record is lost, a stop sends none twice, and a kill -9 repeats at most the records in
// flight, one a page; and one held still (SIGSTOP) past its page-wait limit still counts the answer
// that came meanwhile.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

bool sendSignal(QProcess& process, int number)
{
    return ::kill(pid_t(process.processId()), number) == 0;
}

} // namespace

class TestQuillanRunStops : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void signalEndsTheRunAtItsNextStep_data();
    void signalEndsTheRunAtItsNextStep();
    void killedAtRandomMomentsLosesNothing_data();
    void killedAtRandomMomentsLosesNothing();
    void answerThatCameWhileHeldStillCounts();

private:
    QString writeScript() const
    {
        return writeFormScript(m_dir->path(), m_server.url("/form").toString().toUtf8());
    }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRunStops::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", plainFormPage());
    m_server.setPage("/toSlow",
                     R"(<!doctype html><form action="/slow" method="post"><input name="name"></form>)");
    m_server.setDelay("/slow", 300);
    QVERIFY(m_program.install());
}

void TestQuillanRunStops::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
}

void TestQuillanRunStops::signalEndsTheRunAtItsNextStep_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("pages");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
    QTest::newRow("SIGINT") << int(SIGINT) << 1;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 1;
    QTest::newRow("SIGTERM, 3 pages") << int(SIGTERM) << 3;
}

void TestQuillanRunStops::signalEndsTheRunAtItsNextStep()
{
    QFETCH(int, number);
    QFETCH(int, pages);
    const QString dataPath = m_dir->filePath("data.txt");
    QStringList names;
    QVERIFY(writeWhole(dataPath, numberedRecords(1, 20, &names)));
    const auto process =
        m_program.start({"--records", "-1", "--pages", QString::number(pages), writeScript()});
    // Sent while the second record's form is on its way: it is followed to its page and counts, as do
    // the forms the other pages have sent by then.
    connect(&m_server, &TestHttpServer::requestReceived, process.get(), [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 2)
            QVERIFY(sendSignal(*process, number));
    });
    const auto ended = QuillanRunProgram::finish(*process);

    QCOMPARE(ended.exitCode, 128 + number);
    QVERIFY(!ended.crashed);
    const QHash<QString, int> count = arrivals(m_server, "/sent");
    QVERIFY2(count.size() >= 2 && count.size() <= 1 + pages, qPrintable(QString::number(count.size())));
    // Exactly the records sent are gone; the others stay, byte for byte and in their order.
    QByteArray left;
    for (const QString& name : std::as_const(names)) {
        QVERIFY(count.value(name) <= 1);
        if (!count.contains(name))
            left += name.toUtf8() + ";\r\n";
    }
    QCOMPARE(readAllOf(dataPath), left + "\r\n");
    QVERIFY2(ended.err.contains(QByteArray("signal ") + QByteArray::number(number) + " received"),
             ended.err.constData());
    QVERIFY(!QFile::exists(dataPath + ".quillan-progress"));
}

void TestQuillanRunStops::killedAtRandomMomentsLosesNothing_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("1 page") << 1;
    QTest::newRow("3 pages") << 3;
}

void TestQuillanRunStops::killedAtRandomMomentsLosesNothing()
{
    QFETCH(int, pages);
    // Runs as the hot folder runs its scripts (every record, then the file deleted), each one ended by a
    // signal or a kill -9 at a random moment, until every file is done; then a new file of 20 records.
    const quint32 seed = qEnvironmentVariableIsSet("QUILLAN_SEED") ? qgetenv("QUILLAN_SEED").toUInt()
                                                                   : QRandomGenerator::global()->generate();
    qInfo("seed %u (QUILLAN_SEED repeats it)", seed);
    QRandomGenerator random(seed);
    const QString dataPath = m_dir->filePath("data.txt");
    const QString scriptPath = writeScript();
    QStringList names;
    const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};
    int kills = 0;
    int stops = 0;

    for (int round = 0; round < 34; ++round) {
        if (!QFile::exists(dataPath))
            QVERIFY(writeWhole(dataPath, numberedRecords(int(names.size()) + 1, 20, &names)));
        const bool last = round >= 30; // no more interruptions: what is left gets done
        const bool hard = random.bounded(2) == 0;
        // Any moment of the run: about 50 ms a record after the start page, which takes a few hundred.
        const int records = int(readAllOf(dataPath).count(";\r\n"));
        const int moment = int(random.bounded(quint32(hard ? 500 + 50 * records : 50 * records + 100)));
        const int number = hard ? SIGKILL : stopSignals[random.bounded(3)];
        const auto process =
            m_program.start({"--delete-data", "--pages", QString::number(pages), scriptPath});
        QTimer interrupt;
        interrupt.setSingleShot(true);
        connect(&interrupt, &QTimer::timeout, process.get(), [&] {
            if (process->state() == QProcess::Running && sendSignal(*process, number))
                ++(hard ? kills : stops);
        });
        // A stop signal once the program can take it (its start page is asked for); a kill at any moment.
        connect(&m_server, &TestHttpServer::requestReceived, process.get(),
                [&](const RecordedRequest& request) {
                    if (!last && request.path == QLatin1String("/form") && !interrupt.isActive() &&
                        request.method == "GET" && !hard)
                        interrupt.start(moment);
                });
        if (!last && hard)
            interrupt.start(moment);
        const auto ended = QuillanRunProgram::finish(*process);
        disconnect(&m_server, &TestHttpServer::requestReceived, process.get(), nullptr);
        // 0: done before the moment came; 2: nothing left once the file of a run killed at its end was
        // finished.
        const bool nothingLeft =
            ended.exitCode == 2 && ended.err.contains("first finished for an earlier run");
        if (!ended.crashed && ended.exitCode != 0 && !nothingLeft)
            QVERIFY2(ended.exitCode == 128 + number, ended.err.constData());
        if (last && !QFile::exists(dataPath))
            break;
    }

    QVERIFY2(!QFile::exists(dataPath), "the last runs finished the data file");
    QVERIFY(!QFile::exists(dataPath + ".quillan-progress"));
    QCOMPARE(readAllOf(m_program.errorLogPath()), QByteArray("<missing>"));
    int twice = 0;
    QString fail;
    QVERIFY2(arrivedAtLeastOnce(m_server, "/sent", names, &twice, &fail), qPrintable(fail));
    qInfo("%d records, %d kills, %d stops, %d sent twice", int(names.size()), kills, stops, twice);
    // Only a kill -9 repeats records, those whose passes were in flight: one a page.
    QVERIFY2(twice <= kills * pages,
             qPrintable(QStringLiteral("%1 sent twice after %2 kills").arg(twice).arg(kills)));
    QVERIFY(kills >= 5 && stops >= 5);
}

void TestQuillanRunStops::answerThatCameWhileHeldStillCounts()
{
    // Held still for longer than its limit while its record is in flight, whose answer comes 0.3 s
    // after the record arrived: when it goes on, the answer is there before the limit is looked at.
    const QByteArray data = "Ann;\r\n";
    const QString dataPath = writeIn(m_dir->path(), "data.txt", data);
    const QString script = writeIn(m_dir->path(), "slow.qls",
                                   m_server.url("/toSlow").toString().toUtf8() +
                                       "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n");
    QFile::remove(m_program.errorLogPath());
    const auto process = m_program.start({"--page-timeout", "3", script});
    bool stopped = false;
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.path != QLatin1String("/slow") || stopped)
            return;
        stopped = sendSignal(*process, SIGSTOP);
        QTimer::singleShot(5000, this, [&] { sendSignal(*process, SIGCONT); });
    });
    const QuillanRunProgram::Ended ended = QuillanRunProgram::finish(*process);
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QVERIFY2(ended.exitCode == 0, ended.err.constData());
    QVERIFY2(stopped, qPrintable(QString::number(m_server.requests().size())));
    QCOMPARE(m_server.countFor("POST", "/slow"), 1);
    QCOMPARE(readAllOf(m_program.errorLogPath()), QByteArray("<missing>"));
    QCOMPARE(readAllOf(dataPath), data);
}

QTEST_GUILESS_MAIN(TestQuillanRunStops)
#include "tst_QuillanRunStops.moc"
