// quillan-run as the tasks of a job over one data file (--shard): started one after another or at once,
// killed and started again, or never started again: every record arrives once (at most the record in
// flight of a killed task twice); and where --shard auto finds its task.

#include "QuillanRunProgram.h"
#include "execution/journal/RunJournal.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The index counts from 0, so a job of 4 runs 0/4 to 3/4. The split needs --records -1:
// commandLinesThatCannotSplit shows --shard refused without it.
QStringList taskArguments(int index, int count, const QString& script)
{
    return {"--records", "-1", "--shard", QStringLiteral("%1/%2").arg(index).arg(count), script};
}

} // namespace

// Each test writes a data file, runs the installed program on it as one or more tasks, and
// compares what the local server received with the files left in the folder. The server and the
// installed program last for the whole class, while init() renews the folder, the recorded
// requests and the environment before each data row.
class TestQuillanRunShards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void everyRecordArrivesOnce_data();
    void everyRecordArrivesOnce();
    void killedTaskStartedAgainLosesNothing();
    void taskNeverStartedAgainIsSentLater_data();
    void taskNeverStartedAgainIsSentLater();
    void autoFindsTheTaskOfTheEngine_data();
    void autoFindsTheTaskOfTheEngine();
    void commandLinesThatCannotSplit_data();
    void commandLinesThatCannotSplit();

private:
    /// Every record arrived exactly once, and nothing of the split is left beside the data file.
    void verifyAllArrivedOnce(const QStringList& names) const;

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    // Held by pointer so that init() can replace it: the assignment deletes the previous test's
    // folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_script;
    QString m_dataPath;
};

void TestQuillanRunShards::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", plainFormPage());
    QVERIFY(m_program.install());
}

void TestQuillanRunShards::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    // autoFindsTheTaskOfTheEngine leaves its own variables set in the shared program object;
    // without this reset they would reach the tests that follow.
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());
    m_script = writeFormScript(m_dir->path(), m_server.url("/form").toString().toUtf8());
    m_dataPath = m_dir->filePath("data.txt");
}

// A failed check returns only from this function, not from the test that called it, so callers use
// it as their last step.
void TestQuillanRunShards::verifyAllArrivedOnce(const QStringList& names) const
{
    const QHash<QString, int> count = arrivals(m_server, "/sent");
    for (const QString& name : names)
        QVERIFY2(count.value(name) == 1,
                 qPrintable(QStringLiteral("%1 arrived %2 times").arg(name).arg(count.value(name))));
    // The loop above finds missing and repeated names; equal sizes also rule out a name that was
    // never in the data file.
    QCOMPARE(count.size(), names.size());
    // Every record written by the callers holds a semicolon, so none in the file means no record
    // is left there.
    QVERIFY(!readAllOf(m_dataPath).contains(';'));
    QCOMPARE(QDir(m_dir->path()).entryList({"data.txt.*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestQuillanRunShards::everyRecordArrivesOnce_data()
{
    QTest::addColumn<int>("atOnce");
    QTest::newRow("one after another") << 1;
    QTest::newRow("two at once") << 2;
    QTest::newRow("four at once") << 4;
}

void TestQuillanRunShards::everyRecordArrivesOnce()
{
    QFETCH(int, atOnce);
    QStringList names;
    QVERIFY(writeWhole(m_dataPath, numberedRecords(1, 40, &names)));
    // Starts the four tasks in groups: with atOnce 2, tasks 0 and 1 run together, then 2 and 3.
    // The value must divide 4, or the inner loop would start an index beyond the count.
    for (int first = 0; first < 4; first += atOnce) {
        std::vector<std::unique_ptr<QProcess>> tasks;
        for (int index = first; index < first + atOnce; ++index)
            tasks.push_back(m_program.start(taskArguments(index, 4, m_script)));
        // Waiting begins only after the whole group has been started, which is what lets its tasks
        // overlap.
        for (const auto& task : tasks) {
            const auto ended = QuillanRunProgram::finish(*task);
            QVERIFY2(ended.exitCode == 0, ended.err.constData());
            QVERIFY(ended.out.endsWith("Error: 0\n"));
        }
    }
    verifyAllArrivedOnce(names);
}

void TestQuillanRunShards::killedTaskStartedAgainLosesNothing()
{
    QStringList names;
    QVERIFY(writeWhole(m_dataPath, numberedRecords(1, 40, &names)));
    // Killed outright after its third record arrived, as a node that fails; the engine starts it again.
    const auto killed = m_program.start(taskArguments(1, 4, m_script));
    // The process is the context object, so the connection ends with it. It is still there while
    // the later tasks run, but by then the count is past 3 and the kill cannot fire again.
    connect(&m_server, &TestHttpServer::requestReceived, killed.get(), [&](const RecordedRequest& request) {
        // The method is tested too, because a GET that comes while the count stands at 3 would
        // otherwise match. SIGKILL cannot be caught, so the program gets no chance to put anything
        // in order.
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 3)
            ::kill(pid_t(killed->processId()), SIGKILL);
    });
    QVERIFY(QuillanRunProgram::finish(*killed).crashed);
    // The share of the killed task must outlive it on disk, as the second start has nothing else
    // to go on from.
    QVERIFY(QFile::exists(m_dataPath + ".task-1-of-4"));
    for (int index : {1, 0, 2, 3}) {
        const auto ended = m_program.run(taskArguments(index, 4, m_script));
        QVERIFY2(ended.exitCode == 0, ended.err.constData());
    }

    // The record in flight when it was killed may arrive twice, no other.
    int twice = 0;
    QString fail;
    QVERIFY2(arrivedAtLeastOnce(m_server, "/sent", names, &twice, &fail), qPrintable(fail));
    // Zero is as good as one: it depends on whether the kill came before or after the third record
    // was marked as done.
    QVERIFY2(twice <= 1, qPrintable(QString::number(twice)));
    QCOMPARE(QDir(m_dir->path()).entryList({"data.txt.*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestQuillanRunShards::taskNeverStartedAgainIsSentLater_data()
{
    QTest::addColumn<QStringList>("later");
    // With 0 the loop over the later job's tasks does not run and only the plain run sends the
    // rest.
    QTest::addColumn<int>("count"); ///< of the tasks of the later job; 0: a plain run
    QTest::newRow("by a plain run") << QStringList{"--records", "-1"} << 0;
    QTest::newRow("by the same job again") << QStringList{} << 4;
    QTest::newRow("by a job of 3 tasks") << QStringList{} << 3;
}

void TestQuillanRunShards::taskNeverStartedAgainIsSentLater()
{
    QFETCH(QStringList, later);
    QFETCH(int, count);
    QStringList names;
    QVERIFY(writeWhole(m_dataPath, numberedRecords(1, 20, &names)));
    for (int index : {0, 1, 2}) {
        const auto ended = m_program.run(taskArguments(index, 4, m_script));
        QVERIFY2(ended.exitCode == 0, ended.err.constData());
    }
    // Records are dealt out in turn, so 20 records over 4 tasks make 5 each, and three tasks send
    // 15. Task 3 gets every fourth record, from r004 to r020.
    QCOMPARE(arrivals(m_server, "/sent").size(), 15);
    // Task 3 never came: its share waits beside the data file for whoever consumes it next.
    QCOMPARE(readAllOf(m_dataPath + ".task-3-of-4"),
             QByteArray("r004;\r\nr008;\r\nr012;\r\nr016;\r\nr020;\r\n"));
    if (count == 0) {
        const auto plain = m_program.run(later << m_script);
        QVERIFY2(plain.exitCode == 0, plain.err.constData());
        QVERIFY2(plain.err.contains("went back to the data file"), plain.err.constData());
    }
    // With a count of 3 no task bears the name 3-of-4, so the waiting share has to be dealt out
    // anew among the tasks 0 to 2.
    for (int index = 0; index < count; ++index) {
        const auto ended = m_program.run(taskArguments(index, count, m_script));
        QVERIFY2(ended.exitCode == 0, ended.err.constData());
    }
    verifyAllArrivedOnce(names);
}

void TestQuillanRunShards::autoFindsTheTaskOfTheEngine_data()
{
    QTest::addColumn<QStringList>("variables");
    // An empty task means that the program must refuse to start.
    QTest::addColumn<QString>("task");
    // An array that starts at 4 and steps by 3: its tasks 4, 7, 10 are the tasks 0, 1, 2.
    QTest::newRow("Slurm") << QStringList{"SLURM_ARRAY_TASK_ID=7", "SLURM_ARRAY_TASK_MIN=4",
                                          "SLURM_ARRAY_TASK_STEP=3", "SLURM_ARRAY_TASK_COUNT=3"}
                           << "1/3";
    // The completion index already counts from 0, so it is taken as it stands; the count comes
    // from a variable of the program's own.
    QTest::newRow("Kubernetes") << QStringList{"JOB_COMPLETION_INDEX=1", "QUILLAN_SHARD_COUNT=3"} << "1/3";
    QTest::newRow("Kubernetes without the count") << QStringList{"JOB_COMPLETION_INDEX=1"} << "";
    QTest::newRow("Slurm task beyond the count")
        << QStringList{"SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_TASK_COUNT=3"} << "";
    QTest::newRow("neither") << QStringList{} << "";
}

void TestQuillanRunShards::autoFindsTheTaskOfTheEngine()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, task);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clears what the test itself may have inherited when it runs inside such a job, or the rows
    // that expect a refusal could find a task. keys() returns a list of its own, so removing while
    // looping is allowed.
    for (const QString& name : environment.keys()) {
        if (name.startsWith("SLURM_") || name == "JOB_COMPLETION_INDEX" || name == "QUILLAN_SHARD_COUNT")
            environment.remove(name);
    }
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    m_program.setEnvironment(environment);
    // The record that goes to task 1 has no field separator: refused, it goes to the task's own error file.
    QVERIFY(writeWhole(m_dataPath, "r001;\r\nbroken\r\nr003;\r\n"));
    const QString journal = m_dir->filePath("run.jsonl");
    const auto ended = m_program.run({"--records", "-1", "--shard", "auto", "--journal", journal, m_script});

    if (task.isEmpty()) {
        QCOMPARE(ended.exitCode, 64);
        QVERIFY2(ended.err.contains("--shard"), ended.err.constData());
        QCOMPARE(m_server.countFor("GET", "/form"), 0);
        return;
    }
    // A refused record makes the exit code 1, unlike the 64 of a command line that cannot be used.
    QVERIFY2(ended.exitCode == 1, ended.err.constData());
    QCOMPARE(readAllOf(QDir(m_program.folder()).filePath("error.task-1-of-3.txt")), QByteArray("broken\r\n"));
    QCOMPARE(readAllOf(m_program.errorLogPath()), QByteArray("<missing>"));
    // Tasks 0 and 2 are never started here, yet their shares are already written: the first task
    // to come splits the whole file.
    QCOMPARE(readAllOf(m_dataPath + ".task-0-of-3"), QByteArray("r001;\r\n"));
    QCOMPARE(readAllOf(m_dataPath + ".task-2-of-3"), QByteArray("r003;\r\n"));
    // The task's name goes in before the suffix, so run.jsonl becomes run.task-1-of-3.jsonl and
    // tasks given the same --journal do not share a file.
    QVERIFY(!QFile::exists(journal));
    const QList<QJsonObject> lines = RunJournal::read(m_dir->filePath("run.task-1-of-3.jsonl"));
    // Without this check an empty journal would pass, as the loop below would compare nothing.
    QVERIFY(!lines.isEmpty());
    for (const QJsonObject& line : lines)
        QCOMPARE(line.value("task").toString(), task);
    // The error file lies in the program's folder, which init() does not renew, so it would still
    // be there for later tests.
    QFile::remove(QDir(m_program.folder()).filePath("error.task-1-of-3.txt"));
}

void TestQuillanRunShards::commandLinesThatCannotSplit_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A piece of text that the error output must contain, so that the message names the argument
    // at fault.
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("task beyond the count")
        << QStringList{"--records", "-1", "--shard", "4/4"} << QByteArray("4/4");
    QTest::newRow("no count") << QStringList{"--records", "-1", "--shard", "2"} << QByteArray("'2'");
    QTest::newRow("no tasks") << QStringList{"--records", "-1", "--shard", "0/0"} << QByteArray("0/0");
    QTest::newRow("every record, none taken out")
        << QStringList{"--shard", "0/2"} << QByteArray("--records -1");
    QTest::newRow("some records") << QStringList{"--records", "5", "--shard", "0/2"}
                                  << QByteArray("--records -1");
    QTest::newRow("deleting") << QStringList{"--records", "-1", "--delete-data", "--shard", "0/2"}
                              << QByteArray("--delete-data");
    QTest::newRow("a check") << QStringList{"--check", "--shard", "0/2"} << QByteArray("--check");
}

void TestQuillanRunShards::commandLinesThatCannotSplit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, says);
    QVERIFY(writeWhole(m_dataPath, "r001;\r\n"));
    const auto ended = m_program.run(arguments << m_script);
    QCOMPARE(ended.exitCode, 64);
    QVERIFY2(ended.err.contains(says), ended.err.constData());
    // The refusal has to come before the split: the data file is unchanged and the form was never
    // requested.
    QCOMPARE(readAllOf(m_dataPath), QByteArray("r001;\r\n"));
    QCOMPARE(m_server.countFor("GET", "/form"), 0);
}

QTEST_GUILESS_MAIN(TestQuillanRunShards)
#include "tst_QuillanRunShards.moc"
