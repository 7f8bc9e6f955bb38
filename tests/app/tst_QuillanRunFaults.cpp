// quillan-run against a site that misbehaves on purpose and files that cannot be written as asked. After
// each run, what the server received, the data file's bytes, "error.txt" and the exit status together
// show that every record went through, or is still in the data file, or is in "error.txt".

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include "execution/journal/RunJournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kSubmit = R"(<input type="submit" name="submit" value="Go"></form>)";

QByteArray formPage(const QByteArray& action, const QByteArray& extra = {})
{
    return R"(<!doctype html><form action=")" + action + R"(" method="post" )" + extra +
           R"(><input name="name">)" + kSubmit;
}

} // namespace

class TestQuillanRunFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void brokenSites_data();
    void brokenSites();
    void unwritableErrorLogKeepsTheRecord();
    void dataFileReplacedDuringTheRunIsLeftAlone();
    void deletingRunKeepsRecordsAppendedMeanwhile();
    void severalPages_data();
    void severalPages();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QString script(const QString& page) { return writeFormScript(m_dir->path(), address(page)); }
    QStringList arrived(const QString& path) const { return namesPosted(m_server, path); }
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }
    /// Where the page "/toNowhere" sends its form: a port where nothing listens.
    QByteArray nowhere() const { return "http://127.0.0.1:" + QByteArray::number(m_closedPort) + "/sent"; }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_closedPort = TestHttpServer::closedPort();
};

void TestQuillanRunFaults::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", formPage("/sent"));
    m_server.setFault("/broken", TestHttpServer::Fault::ServerError);
    m_server.setFault("/cut", TestHttpServer::Fault::CutOff);
    m_server.setFault("/loop", TestHttpServer::Fault::EndlessRedirect);
    m_server.setStalled("/stalled");
    m_server.setPage("/cancels", formPage("/sent", R"js(onsubmit="return false")js"));
    m_server.setPage("/fetches",
                     formPage("/sent") + R"(<script>document.forms[0].addEventListener('submit', e => {
        e.preventDefault(); fetch('/api', {method: 'POST', body: new URLSearchParams(new FormData(e.target))})
        .then(r => r.text()); });</script>)");
    m_server.setPage("/api", "{}", "application/json");
    m_server.setDelay("/api", 100);
    m_server.setPage("/toCut", formPage("/cut"));
    m_server.setPage("/toNowhere", formPage(nowhere()));
    m_server.setPage("/holds", formPage("/held"));
    m_server.setDelay("/held", 3000);
    // Slow for some records, fast for others, so that the pages finish out of their records' order.
    m_server.setPage("/mixed", formPage("/mixedSent"));
    m_server.setDelay("/mixedSent", [](const RecordedRequest& request) {
        return request.value("name").endsWith(QLatin1Char('1')) ? 600 : 0;
    });
    // The page checks what it is given and holds one record back, as a site's own validation does.
    m_server.setPage("/validates",
                     formPage("/sent", R"js(onsubmit="return this.elements.name.value != 'r13'")js"));
    m_server.setPage(
        "/alerts",
        formPage("/sent", R"js(onsubmit="if (this.elements.name.value == 'r05') alert('Check r05')")js"));
    QVERIFY(m_program.install());
}

void TestQuillanRunFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    QFile::remove(m_program.errorLogPath());
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());
}

QString TestQuillanRunFaults::write(const QString& name, const QByteArray& bytes)
{
    return writeIn(m_dir->path(), name, bytes);
}

void TestQuillanRunFaults::brokenSites_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("sentTo");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("dataAfter");
    QTest::addColumn<QByteArray>("errorLog");
    QTest::addColumn<QString>("message"); // a line of stderr, %1 the server's address
    // Whether the forms of the failed passes left the browser, as the journal says it.
    QTest::addColumn<bool>("formLeft");
    // The page's renderer is killed the moment the first form reaches the server, before it is answered.
    QTest::addColumn<bool>("killRenderer");

    const QByteArray two = "a;\r\nb;\r\n";
    const QString nowhere = QString::fromUtf8(this->nowhere());
    const QString notLoaded = "The start page could not be loaded, so nothing was sent: ";
    // The start page cannot be loaded: the run ends before any record and the data file is untouched.
    QTest::newRow("start page answers 500")
        << "/broken" << QStringList{"--records", "2"} << two << 2 << "/sent" << QStringList{} << two
        << QByteArray() << notLoaded + "the page could not be loaded: %1/broken: HTTP 500" << false << false;
    QTest::newRow("start page cut off")
        << "/cut" << QStringList{"--records", "2"} << two << 2 << "/sent" << QStringList{} << two
        << QByteArray() << notLoaded + "the page could not be loaded: %1/cut: " << false << false;
    QTest::newRow("start page never answers")
        << "/stalled" << QStringList{"--records", "2", "--page-timeout", "1"} << two << 2 << "/sent"
        << QStringList{} << two << QByteArray() << notLoaded + "the page did not come within 1 s: %1/stalled"
        << false << false;
    QTest::newRow("start page redirects for ever")
        << "/loop" << QStringList{"--records", "2"} << two << 2 << "/sent" << QStringList{} << two
        << QByteArray() << notLoaded + "the page could not be loaded: %1/loop?r=" << false << false;
    // The page's own script cancels every sending: each record is logged, counted and consumed.
    QTest::newRow("sending cancelled by the page") << "/cancels" << QStringList{"--records", "2"} << two << 1
                                                   << "/sent" << QStringList{} << QByteArray("\r\n") << two
                                                   << "Pass 2, data file line 2, script line 4: did not go "
                                                      "through: the form sent nothing (the page's own "
                                                      "script held it back)"
                                                   << false << false;
    // Three in a row: the run stops there; a run that does not consume keeps the file as it was.
    QTest::newRow("three in a row stop the run")
        << "/cancels" << QStringList{} << QByteArray("a;\r\nb;\r\nc;\r\nd;\r\n") << 2 << "/sent"
        << QStringList{} << QByteArray("a;\r\nb;\r\nc;\r\nd;\r\n") << QByteArray("a;\r\nb;\r\nc;\r\n")
        << "3 records in a row did not go through, so the run stops here: the records not yet tried stay in "
           "the "
           "data file"
        << false << false;
    // Sent by the page's own request, answered a little later: it went through.
    QTest::newRow("sent by fetch, the page stays")
        << "/fetches" << QStringList{"--records", "2"} << two << 0 << "/api" << QStringList{"a", "b"}
        << QByteArray("\r\n") << QByteArray() << "" << false << false;
    // The answer to a form is cut off: the server has the record. A form sent where no server listens
    // never left: sending it again is safe. Both stay apart in stderr and the journal.
    QTest::newRow("answer to the form cut off")
        << "/toCut" << QStringList{"--records", "2"} << two << 1 << "/cut" << QStringList{"a", "b"}
        << QByteArray("\r\n") << two
        << "Pass 2, data file line 2, script line 4: did not go through: the page after sending could not "
           "be loaded: %1/cut: the server's answer was cut off (the form left the browser: sent, the answer "
           "failed)"
        << true << false;
    QTest::newRow("no server for the form")
        << "/toNowhere" << QStringList{"--records", "2"} << two << 1 << "/sent" << QStringList{}
        << QByteArray("\r\n") << two
        << "Pass 2, data file line 2, script line 4: did not go through: the page after sending could not "
           "be loaded: " +
               nowhere + ": the server refused the connection (the form never left the browser)"
        << false << false;
    // The renderer dies while the server holds the answer to a form it has: that record may be on the
    // server, and is told apart from records that never left; the next record goes out as usual.
    QTest::newRow("renderer killed after the form went out")
        << "/holds" << QStringList{"--records", "2"} << two << 1 << "/held" << QStringList{"a", "b"}
        << QByteArray("\r\n") << QByteArray("a;\r\n")
        << "Pass 1, data file line 1, script line 4: did not go through: the page after sending could not "
           "be loaded: %1/held: the page's renderer was killed (the form left the browser: sent, the answer "
           "failed)"
        << true << true;
}

void TestQuillanRunFaults::brokenSites()
{
    QFETCH(QString, page);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, data);
    QFETCH(int, exitCode);
    QFETCH(QString, sentTo);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);
    QFETCH(QString, message);
    QFETCH(bool, formLeft);
    QFETCH(bool, killRenderer);

    const QString dataPath = write("data.txt", data);
    const QString journal = m_dir->filePath("journal.jsonl");
    const auto process = m_program.start(options << "--journal" << journal << script(page));
    int killed = 0;
    if (killRenderer) {
        connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
            if (request.method == "POST" && killed == 0)
                killed = killPageRenderers(process->processId());
        });
    }
    const auto ended = QuillanRunProgram::finish(*process);
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QVERIFY2(!ended.crashed, ended.err.constData());
    QCOMPARE(killed > 0, killRenderer);

    QCOMPARE(ended.exitCode, exitCode);
    QCOMPARE(arrived(sentTo), names);
    QCOMPARE(readAllOf(dataPath), dataAfter);
    QCOMPARE(readAllOf(m_program.errorLogPath()), errorLog.isEmpty() ? QByteArray("<missing>") : errorLog);
    const QString err = QString::fromLocal8Bit(ended.err);
    if (message.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.contains(message.contains("%1") ? message.arg(m_server.url("").toString()) : message),
                 qPrintable(err));
    QCOMPARE(ended.out.right(9), QByteArray("Error: ") + QByteArray::number(errorLog.count("\r\n")) + '\n');

    // The journal has a line for each failed pass, with the reason stderr gives, and the run's line.
    int failed = 0;
    const QList<QJsonObject> lines = RunJournal::read(journal);
    for (const QJsonObject& line : lines) {
        if (line.value("kind").toString() != "pass" || line.value("outcome").toString() == "went through")
            continue;
        ++failed;
        QCOMPARE(line.value("formLeft").toBool(), formLeft);
        QVERIFY2(err.contains(line.value("reason").toString()), qPrintable(line.value("reason").toString()));
    }
    QCOMPARE(failed, int(errorLog.count("\r\n")));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last().value("kind").toString(), "run");
}

void TestQuillanRunFaults::unwritableErrorLogKeepsTheRecord()
{
    // "error.txt" is a folder beside the program and in the per-user folder, whoever runs the test.
    QVERIFY(QDir(m_program.folder()).mkpath("error.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", m_dir->filePath("home"));
    QVERIFY(QDir(m_dir->path()).mkpath("home/Quillan/Quillan/error.txt"));
    m_program.setEnvironment(environment);
    const QString dataPath = write("data.txt", "a;\r\nnot;well;formed\r\nc;\r\n");

    const auto ended = m_program.run({"--records", "-1", script("/form")});
    QVERIFY(QDir(m_program.folder()).rmdir("error.txt"));

    QCOMPARE(ended.exitCode, 3);
    QCOMPARE(arrived("/sent"), (QStringList{"a", "c"}));
    // The refused record could be logged nowhere: it stays, and only it.
    QCOMPARE(readAllOf(dataPath), QByteArray("not;well;formed\r\n\r\n"));
    QVERIFY2(ended.err.contains("\"error.txt\" cannot be written"), ended.err.constData());
    QVERIFY(ended.err.contains("the record on line 2 stays in the data file"));
}

void TestQuillanRunFaults::dataFileReplacedDuringTheRunIsLeftAlone()
{
    const QString dataPath = write("data.txt", "a;\r\nb;\r\n");
    const QByteArray replacement = "x;\r\ny;\r\n";
    // Another program puts a new file in its place while the first record is sent.
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 1) {
            QVERIFY(writeWhole(dataPath + ".new", replacement));
            QVERIFY(QFile::remove(dataPath) && QFile::rename(dataPath + ".new", dataPath));
        }
    });
    const auto ended = m_program.run({"--records", "-1", script("/form")});
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QCOMPARE(ended.exitCode, 3);
    QCOMPARE(arrived("/sent"), (QStringList{"a", "b"}));
    QCOMPARE(readAllOf(dataPath), replacement);
    QVERIFY2(ended.err.contains("replaced or rewritten by another program"), ended.err.constData());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"data.txt", "run.qls"}));
}

void TestQuillanRunFaults::deletingRunKeepsRecordsAppendedMeanwhile()
{
    const QString dataPath = write("data.txt", "a;\r\nb;\r\n");
    // A program hands over more work while the run goes on, as into a hot folder.
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 1) {
            QFile file(dataPath);
            QVERIFY(file.open(QIODevice::Append) && file.write("c;\r\nd;\r\n") == 8);
        }
    });
    const auto ended = m_program.run({"--delete-data", script("/form")});
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(arrived("/sent"), (QStringList{"a", "b"}));
    // Exactly the records that arrived after the run read the file.
    QCOMPARE(readAllOf(dataPath), QByteArray("c;\r\nd;\r\n"));
}

void TestQuillanRunFaults::severalPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("sentTo");
    QTest::addColumn<QString>("heldBack"); // the record the page does not send
    QTest::addColumn<QString>("message");  // a line of stderr

    QTest::newRow("slow and fast answers") << "/mixed"
                                           << "/mixedSent" << QString() << QString();
    QTest::newRow("one record's page fails") << "/validates"
                                             << "/sent"
                                             << "r13"
                                             << "did not go through: the form sent nothing";
    QTest::newRow("a dialog on one page") << "/alerts"
                                          << "/sent" << QString() << "Check r05";
}

void TestQuillanRunFaults::severalPages()
{
    QFETCH(QString, page);
    QFETCH(QString, sentTo);
    QFETCH(QString, heldBack);
    QFETCH(QString, message);

    QByteArray data;
    QStringList expected;
    for (int number = 1; number <= 30; ++number) {
        const QString name = QStringLiteral("r%1").arg(number, 2, 10, QLatin1Char('0'));
        data += name.toUtf8() + ";\r\n";
        if (name != heldBack)
            expected.append(name);
    }
    const QString dataPath = write("data.txt", data);
    // When each form arrived: the pages overlap when one arrives while a slow answer is still held.
    QElapsedTimer clock;
    clock.start();
    QList<QPair<qint64, QString>> posts;
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.method == "POST")
            posts.append({clock.elapsed(), request.value("name")});
    });
    const auto ended = m_program.run({"--pages", "3", "--records", "-1", script(page)});
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QVERIFY2(ended.exitCode == (heldBack.isEmpty() ? 0 : 1), ended.err.constData());
    // Each record once, whichever page sent it and in whatever order they finished.
    QStringList names = arrived(sentTo);
    names.sort();
    QCOMPARE(names, expected);
    QCOMPARE(readAllOf(dataPath), QByteArray("\r\n"));
    QCOMPARE(readAllOf(m_program.errorLogPath()),
             heldBack.isEmpty() ? QByteArray("<missing>") : heldBack.toUtf8() + ";\r\n");
    if (!message.isEmpty())
        QVERIFY2(QString::fromLocal8Bit(ended.err).contains(message), ended.err.constData());
    if (page == QLatin1String("/mixed")) {
        bool overlapped = false;
        for (qsizetype held = 0; held + 1 < posts.size(); ++held) {
            if (posts.at(held).second.endsWith(QLatin1Char('1')))
                overlapped = overlapped || posts.at(held + 1).first - posts.at(held).first < 600;
        }
        QVERIFY2(overlapped, "no form arrived while another page waited for its slow answer");
    }
    QVERIFY(
        ended.out.endsWith("Executed: 30 / 30\nError: " + QByteArray::number(30 - expected.size()) + "\n"));
}

QTEST_GUILESS_MAIN(TestQuillanRunFaults)
#include "tst_QuillanRunFaults.moc"
