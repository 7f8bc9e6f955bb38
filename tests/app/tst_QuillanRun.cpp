// quillan-run as its callers see it: arguments, output lines, exit status and files, with the real
// program run from a folder of its own (which is where it keeps "error.txt").

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The server and the installed program are shared by all tests, while m_dir is new for each of
// them. Scripts name their data file without a folder, so write() puts both into m_dir.
class TestQuillanRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void helpPrintsTheUsage();
    void badCommandLine_data();
    void badCommandLine();
    void cleanRunPrintsProgressAndExitsZero();
    void refusedRecordExitsOne();
    void endedEarly_data();
    void endedEarly();
    void recordsAndDeleteData_data();
    void recordsAndDeleteData();
    void progressArrivesWhileTheRunGoesOn();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QuillanRunProgram::Ended runProgram(const QStringList& arguments) { return m_program.run(arguments); }
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    // Held by pointer so that init() can replace it; the old folder is deleted with its contents
    // at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRun::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", plainFormPage());
    m_server.setStalled("/never");
    // A copy of the program in a folder of its own, so that its "error.txt" is this test's.
    QVERIFY(m_program.install());
}

// Runs before every test and every data row. Requests are counted and error.txt is compared as a
// whole, so anything left from the row before would spoil the result.
void TestQuillanRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    QFile::remove(m_program.errorLogPath());
}

QString TestQuillanRun::write(const QString& name, const QByteArray& bytes)
{
    return writeIn(m_dir->path(), name, bytes);
}

void TestQuillanRun::helpPrintsTheUsage()
{
    const QuillanRunProgram::Ended outcome = runProgram({"--help"});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.out.startsWith(
        "Usage: quillan-run [--records N] [--delete-data] [--pages K] [--page-timeout "
        "SECONDS]\n"
        "                   [--element-wait SECONDS] [--trust-certificate SHA256]... "
        "[--show]\n"
        "                   [--journal FILE | --no-journal] [--shard I/N | auto] SCRIPT\n"));
    // The help names the folder the program runs from. That is a temporary folder here, so the
    // text has to be worked out at run time.
    QVERIFY(outcome.out.contains(m_program.folder().toUtf8()));
}

// No "a.qls" is ever written. The rows therefore also show that the command line is judged before
// the script is looked for, since a missing script ends with 2 and not 64.
void TestQuillanRun::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no script") << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--fast", "a.qls"};
    QTest::newRow("records not a number") << QStringList{"--records", "abc", "a.qls"};
    QTest::newRow("records without value") << QStringList{"a.qls", "--records"};
    QTest::newRow("timeout zero") << QStringList{"--page-timeout", "0", "a.qls"};
    QTest::newRow("no pages") << QStringList{"--pages", "0", "a.qls"};
    // One above the limit: 16 pages are accepted in recordsAndDeleteData().
    QTest::newRow("too many pages") << QStringList{"--pages=17", "a.qls"};
    QTest::newRow("pages not a number") << QStringList{"--pages", "two", "a.qls"};
    QTest::newRow("element wait negative") << QStringList{"--element-wait", "-1", "a.qls"};
    QTest::newRow("element wait not a number") << QStringList{"--element-wait=soon", "a.qls"};
    // A SHA-256 has 32 bytes, so 64 hexadecimal digits; this is one short. The next row has the
    // right length but a digit that does not exist.
    QTest::newRow("fingerprint too short") << QStringList{"--trust-certificate", QString(63, 'a'), "a.qls"};
    QTest::newRow("fingerprint not hexadecimal")
        << QStringList{"--trust-certificate=" + QString(64, 'g'), "a.qls"};
    QTest::newRow("fingerprint missing") << QStringList{"a.qls", "--trust-certificate"};
    QTest::newRow("two scripts") << QStringList{"a.qls", "b.qls"};
    QTest::newRow("value on a switch") << QStringList{"--show=yes", "a.qls"};
}

void TestQuillanRun::badCommandLine()
{
    QFETCH(QStringList, arguments);
    const QuillanRunProgram::Ended outcome = runProgram(arguments);
    QCOMPARE(outcome.exitCode, 64);
    // The usage goes to stderr here but to stdout for --help, so a caller that reads progress from
    // stdout gets nothing it could mistake for a result.
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(outcome.err.contains("Usage: quillan-run"));
}

void TestQuillanRun::cleanRunPrintsProgressAndExitsZero()
{
    write("data.txt", "Ann;\r\nBob;\r\n");
    const QString script =
        write("run.qls", address("/form") + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n" +
                             address("/form") + "\r\n");
    const QuillanRunProgram::Ended outcome = runProgram({script});
    // The whole output is compared, so one more line, or one in another order, fails: a line for
    // each of the two records, then the error count.
    QCOMPARE(outcome.out, QByteArray("Executed: 1 / 2\nExecuted: 2 / 2\nError: 0\n"));
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.err, QByteArray()); // stderr is for the run's messages only
    QStringList names;
    for (const auto& request : m_server.requestsFor("POST", "/sent"))
        names.append(request.value("name"));
    QCOMPARE(names, (QStringList{"Ann", "Bob"}));
}

void TestQuillanRun::refusedRecordExitsOne()
{
    // The script and data end their lines with LF alone, unlike the other tests, yet the refused
    // record is expected in error.txt with CR LF.
    write("data.txt", "Ann;\nnot;well;formed\n");
    const QString script =
        write("run.qls", address("/form") + "\nuse{data.txt|;}\n;text;name;={0}\n;submit;x;\n" +
                             address("/form") + "\n");
    const QuillanRunProgram::Ended outcome = runProgram({script});
    QCOMPARE(outcome.exitCode, 1);
    // A refused record still counts as executed, so the progress reaches 2 / 2 and only the error
    // count and exit status 1 tell of it.
    QVERIFY(outcome.out.endsWith("Executed: 2 / 2\nError: 1\n"));
    QCOMPARE(readAllOf(m_program.errorLogPath()), QByteArray("not;well;formed\r\n"));
}

void TestQuillanRun::endedEarly_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no script file at all
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("script missing") << QByteArray() << QByteArray("don't exists!\n");
    QTest::newRow("first line no address")
        << QByteArray("use{data.txt|;}\r\n") << QByteArray("The first line of the script must be the URL.\n");
    // The %1 becomes the form's address in endedEarly(). The empty message means that no exact
    // text is expected for this row.
    QTest::newRow("data file missing")
        << QByteArray("%1\r\nuse{absent.txt|;}\r\n;text;name;={0}\r\n") << QByteArray();
}

void TestQuillanRun::endedEarly()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, message);
    // A script without %1 comes out of arg() unchanged, so the row whose first line is no address
    // keeps it that way.
    const QString path = script.isEmpty()
                             ? m_dir->filePath("absent.qls")
                             : write("early.qls", QString::fromUtf8(script).arg(address("/form")).toUtf8());
    const QuillanRunProgram::Ended outcome = runProgram({path});
    QCOMPARE(outcome.exitCode, 2);
    // No pass began, so there is no "Executed" line, but the closing count is still printed.
    // "Error: 0" alone is thus no sign of success; the exit status 2 is.
    QCOMPARE(outcome.out, QByteArray("Error: 0\n"));
    // When only the data file is missing, stderr must not put the blame on the script.
    if (message.isEmpty())
        QVERIFY(!outcome.err.contains("Script"));
    else
        QVERIFY2(outcome.err.contains(message), outcome.err.constData());
}

void TestQuillanRun::recordsAndDeleteData_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QByteArray>("dataAfter");
    // Sent records leave the data file and the others stay, followed by an empty line: after one
    // of three, Bob and Cid remain.
    QTest::newRow("--records 1") << QStringList{"--records", "1"} << 1 << QByteArray("Bob;\r\nCid;\r\n\r\n");
    // -1 sends all three records. Without --delete-data the file itself stays, holding just an
    // empty line.
    QTest::newRow("--records=-1") << QStringList{"--records=-1"} << 3 << QByteArray("\r\n");
    // "<missing>" is what readAllOf() has to return once the data file is gone.
    QTest::newRow("--delete-data") << QStringList{"--delete-data"} << 3 << QByteArray("<missing>");
    // More pages than passes: one a pass; a run of one pass keeps to one page.
    QTest::newRow("--records 1, 3 pages")
        << QStringList{"--records", "1", "--pages", "3"} << 1 << QByteArray("Bob;\r\nCid;\r\n\r\n");
    QTest::newRow("--delete-data, 16 pages")
        << QStringList{"--delete-data", "--pages", "16"} << 3 << QByteArray("<missing>");
}

void TestQuillanRun::recordsAndDeleteData()
{
    QFETCH(QStringList, options);
    QFETCH(int, sent);
    QFETCH(QByteArray, dataAfter);
    const QString data = write("data.txt", "Ann;\r\nBob;\r\nCid;\r\n");
    const QString script =
        write("run.qls", address("/form") + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n" +
                             address("/form") + "\r\n");
    const QuillanRunProgram::Ended outcome = runProgram(options << script);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(m_server.countFor("POST", "/sent"), sent);
    QCOMPARE(readAllOf(data), dataAfter);
}

void TestQuillanRun::progressArrivesWhileTheRunGoesOn()
{
    write("data.txt", "Ann;\r\nBob;\r\n");
    // The script fills the field and then opens the stalled page, so the first pass hangs there
    // without ever sending a form.
    const QString script = write("slow.qls", address("/form") + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n" +
                                                 address("/never") + "\r\n");
    // The 30 seconds keep the first pass waiting long enough for its line to be seen before the
    // page is given up.
    const auto started = m_program.start({"--page-timeout", "30", script});
    QProcess& process = *started;
    QSignalSpy finished(&process, &QProcess::finished);
    QVERIFY(process.waitForStarted());
    // The first pass waits for a page that never comes: its line must already be out.
    QByteArray out;
    // Each read empties the process's buffer, so the pieces are added up in `out`. The second
    // condition ends the wait early if the program dies.
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains('\n') ||
                                 process.state() == QProcess::NotRunning,
                             60000);
    QCOMPARE(out, QByteArray("Executed: 1 / 2\n"));
    // Still running means that the line was written during the pass and not merely flushed at
    // exit.
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    // Waits for the killed process, so that it is gone before its QProcess and, later, the test's
    // folder are destroyed.
    finished.wait(10000);
}

// The tests need an event loop for the server and the child process but no display, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestQuillanRun)

#include "tst_QuillanRun.moc"
