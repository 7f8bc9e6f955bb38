// The run journal as its readers meet it: quillan-run runs records that go through, are refused and
// whose page does not come; the journal's lines, the pictures beside it, a journal that a kill -9 cut
// short, and the day's report opened in the real engine.

#include "QuillanRunProgram.h"
#include "support/PageEvaluation.h"
#include "support/TestHttpServer.h"

#include "execution/journal/RunJournal.h"
#include "execution/page/EngineSetup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

// A form below a blue banner, as sites head their pages; the pictures must show the banner.
const QByteArray kFormPage = R"(<!doctype html><body style="margin:0;background:#fff">
<div style="width:400px;height:120px;background:#1060d0"></div>
<form action="/sent" method="post"><input name="name"><input name="code">
<input type="submit" name="go" value="Send"></form></body>)";

const QRgb kBanner = qRgb(0x10, 0x60, 0xd0);

} // namespace

class TestQuillanRunJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void everyPassAndTheRunAreJournalled();
    void journalCutByAKillIsAppendedToAndRead();
    void dayReportShowsTheFailuresWithTheirPictures();
    void reportTakesSeveralJournals_data();
    void reportTakesSeveralJournals();
    void journalKeptOnlyWhereAsked_data();
    void journalKeptOnlyWhereAsked();
    void journalThatCannotBeWrittenIsToldOnce();

private:
    /// Runs three records: one goes through, one is refused, and the site stops answering before the
    /// third's form gets its page. Returns the run's stderr.
    QByteArray runThreeRecords();
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }
    QString journalPath() const { return m_dir->filePath("journal/today.jsonl"); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRunJournal::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_program.install());
}

void TestQuillanRunJournal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    m_server.setPage("/form", kFormPage);
    m_server.setDelay("/sent", 0);
}

QByteArray TestQuillanRunJournal::runThreeRecords()
{
    writeIn(m_dir->path(), "data.txt", "ok;1;\r\n<i>bad</i>;\r\nlate;3;\r\n");
    const QString script = writeIn(m_dir->path(), "shop.qls",
                                   address("/form") +
                                       "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;text;code;={1}\r\n"
                                       ";submit;go;\r\n" +
                                       address("/form") + "\r\n");
    // The site goes down once the first record has been answered.
    QMetaObject::Connection down =
        connect(&m_server, &TestHttpServer::requestReceived, this, [this](const RecordedRequest& request) {
            if (request.method == "POST")
                m_server.setDelay("/sent", 600000);
        });
    // Named as a caller in another folder names it: the journal keeps the whole path all the same.
    const auto ended = m_program.run(
        {"--page-timeout", "2", "--journal", journalPath(), QDir::current().relativeFilePath(script)});
    disconnect(down);
    [&] { QCOMPARE(ended.exitCode, 1); }();
    return ended.err;
}

void TestQuillanRunJournal::everyPassAndTheRunAreJournalled()
{
    const QByteArray err = runThreeRecords();
    const QList<QJsonObject> lines = RunJournal::read(journalPath());
    QCOMPARE(lines.size(), 4);

    struct Expected
    {
        const char* outcome;
        const char* record;
        int scriptLine; // where it failed, 0 when it did not
        const char* reason;
        bool formLeft;
    };
    const Expected table[] = {
        {"went through", "ok;1;", 0, nullptr, true},
        {"refused", "<i>bad</i>;", 3, "the record does not have the fields the script needs", false},
        {"did not go through", "late;3;", 5, "no answer to the sending within 2 s", true},
    };
    const QString run = lines.at(0).value("run").toString();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& line = lines.at(i);
        const Expected& expected = table[i];
        QCOMPARE(line.value("kind").toString(), "pass");
        QCOMPARE(line.value("run").toString(), run);
        QCOMPARE(line.value("pass").toInt(), i + 1);
        QCOMPARE(line.value("dataLine").toInt(), i + 1);
        QCOMPARE(line.value("record").toString(), expected.record);
        QCOMPARE(line.value("outcome").toString(), expected.outcome);
        QCOMPARE(line.value("formLeft").toBool(), expected.formLeft);
        QCOMPARE(line.value("scriptLine").toInt(), expected.scriptLine);
        QCOMPARE(line.value("reason").toString(), expected.reason ? QString(expected.reason) : QString());
        QCOMPARE(line.value("address").toString(), address("/form"));
        QCOMPARE(line.value("script").toString(), m_dir->filePath("shop.qls"));
        QCOMPARE(line.value("dataFile").toString(), m_dir->filePath("data.txt"));
        // A record refused for its fields says how many it has and how many the script needs.
        QCOMPARE(line.value("recordFields").toInt(-1), i == 1 ? 1 : -1);
        QCOMPARE(line.value("fieldsNeeded").toInt(-1), i == 1 ? 2 : -1);
        QVERIFY(QDateTime::fromString(line.value("start").toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(line.value("durationMs").toInteger() >= 0);

        // A failed pass has its picture: a real PNG of the form page as it stood, banner and all.
        const QString picture = line.value("picture").toString();
        QCOMPARE(picture.isEmpty(), expected.scriptLine == 0);
        if (picture.isEmpty())
            continue;
        QVERIFY2(picture.endsWith(QStringLiteral("_shop_line%1.png").arg(i + 1)), qPrintable(picture));
        QFile file(m_dir->filePath("journal/" + picture));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.peek(8) == QByteArray("\x89PNG\r\n\x1a\n"));
        const QImage image = QImage::fromData(file.readAll(), "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(QColor(image.pixel(200, 60)), QColor(kBanner));
        QCOMPARE(QColor(image.pixel(600, 60)), QColor(Qt::white));
    }

    const QJsonObject& whole = lines.at(3);
    QCOMPARE(whole.value("kind").toString(), "run");
    QCOMPARE(whole.value("run").toString(), run);
    QCOMPARE(whole.value("startedBy").toString(), "quillan-run");
    QCOMPARE(whole.value("outcome").toString(), "completed");
    QCOMPARE(whole.value("script").toString(), m_dir->filePath("shop.qls"));
    QCOMPARE((QList<int>{whole.value("passes").toInt(), whole.value("sent").toInt(),
                         whole.value("refused").toInt(), whole.value("notThrough").toInt()}),
             (QList<int>{3, 1, 1, 1}));
    QCOMPARE(whole.value("faults").toArray(), QJsonArray());
    QCOMPARE(whole.value("errorFile").toString(), m_program.errorLogPath());
    QCOMPARE(whole.value("byService").toBool(true), false);
    QVERIFY(QDateTime::fromString(whole.value("end").toString(), Qt::ISODateWithMs) >=
            QDateTime::fromString(whole.value("start").toString(), Qt::ISODateWithMs));

    // stderr tells the two kinds of failure apart as well.
    QVERIFY2(err.contains("Pass 3, data file line 3, script line 5: did not go through: no answer to the "
                          "sending within 2 s (the form left the browser: sent, the answer failed)"),
             err.constData());
    QVERIFY2(err.contains("Pass 2, data file line 2, script line 3: refused: the record does not have the "
                          "fields the script needs\n"),
             err.constData());
}

void TestQuillanRunJournal::journalCutByAKillIsAppendedToAndRead()
{
    writeIn(m_dir->path(), "data.txt", "a;\r\nb;\r\nc;\r\n");
    const QString script = writeFormScript(m_dir->path(), address("/form"));
    // The second record's answer never comes: the run is killed while it waits.
    connect(&m_server, &TestHttpServer::requestReceived, this, [this](const RecordedRequest& request) {
        if (request.method == "POST")
            m_server.setDelay("/sent", 600000);
    });
    const auto process = m_program.start({"--journal", journalPath(), script});
    QVERIFY(QTest::qWaitFor([this] { return m_server.countFor("POST", "/sent") == 2; }, 60000));
    process->kill();
    const auto killed = QuillanRunProgram::finish(*process);
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);
    QVERIFY(killed.crashed);
    QCOMPARE(RunJournal::read(journalPath()).size(), 1); // the first pass; the run never ended

    // What a crash in the middle of a write leaves: a line cut off.
    QFile journal(journalPath());
    QVERIFY(journal.open(QIODevice::Append));
    journal.write(R"({"kind":"pass","run":"1-2","script":"/cut)");
    journal.close();

    m_server.setDelay("/sent", 0);
    const auto next = m_program.run({"--journal", journalPath(), script});
    QCOMPARE(next.exitCode, 0);
    const QList<QJsonObject> lines = RunJournal::read(journalPath());
    QCOMPARE(lines.size(), 1 + 3 + 1);
    QCOMPARE(lines.first().value("record").toString(), "a;");
    QCOMPARE(lines.last().value("kind").toString(), "run");
    QCOMPARE(lines.last().value("sent").toInt(), 3);
    // The cut line was ended, so it spoilt only itself: every other line is whole.
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QList<QByteArray> raw = journal.readAll().split('\n');
    QCOMPARE(raw.size(), 1 + 1 + 3 + 1 + 1); // the last piece is what follows the final line break
    QVERIFY(raw.last().isEmpty());
}

void TestQuillanRunJournal::dayReportShowsTheFailuresWithTheirPictures()
{
    runThreeRecords();
    const auto report =
        m_program.run({"--report", QDate::currentDate().toString(Qt::ISODate), "--journal", journalPath()});
    QCOMPARE(report.exitCode, 0);
    const QString reportPath = writeIn(m_dir->path(), "report.html", report.out);

    QWebEnginePage page;
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl::fromLocalFile(reportPath));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);

    // Newest first: the record whose answer never came, then the refused one; each with its picture
    // decoded by the engine at full size, and the journal's text shown as text, never as markup.
    const QVariant failures = evaluateInPage(page, R"(Array.from(document.querySelectorAll('section.failure'),
        s => { const img = s.querySelector('img');
               return [s.textContent.includes('no answer to the sending') ? 'late' :
                       s.textContent.includes('does not have the fields') ? 'refused' : '?',
                       img && img.complete ? img.naturalWidth : 0,
                       s.textContent.includes('the form left the browser: sent, the answer failed')]; }))");
    QCOMPARE(failures.toList().size(), 2);
    QCOMPARE(failures.toList().at(0).toList(), (QVariantList{"late", 1000, true}));
    QCOMPARE(failures.toList().at(1).toList(), (QVariantList{"refused", 1000, false}));
    QCOMPARE(evaluateInPage(page, "document.querySelectorAll('i').length").toInt(), 0);
    QVERIFY(evaluateInPage(page, "document.body.textContent.includes('<i>bad</i>;')").toBool());
    QVERIFY(evaluateInPage(page, "document.body.textContent.includes('it has 1 field, the script needs 2')")
                .toBool());
    const QVariant runRow = evaluateInPage(
        page, "Array.from(document.querySelectorAll('table tr:nth-child(2) td.n'), td => td.textContent)");
    QCOMPARE(runRow.toStringList(), (QStringList{"3", "1", "1", "1"}));
}

void TestQuillanRunJournal::reportTakesSeveralJournals_data()
{
    QTest::addColumn<QStringList>("options"); // after --report DAY; "@" stands for the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("scripts"); // of the runs the page shows

    // The day's files of two tasks and a plain run in one folder, an older day's file, a file elsewhere.
    QTest::newRow("a folder: its day files")
        << QStringList{"--journal", "@/days"} << 0 << QStringList{"/a.qls", "/b.qls", "/c.qls"};
    QTest::newRow("several files") << QStringList{"--journal", "@/days/2026-03-14.task-1-of-2.jsonl",
                                                  "--journal", "@/own.jsonl"}
                                   << 0 << QStringList{"/b.qls", "/own.qls"};
    QTest::newRow("a folder without the day") << QStringList{"--journal", "@/own"} << 2 << QStringList{};
    QTest::newRow("a run keeps one journal")
        << QStringList{"--journal", "@/own.jsonl", "--journal", "@/other.jsonl", "run.qls"} << 64
        << QStringList{};
}

void TestQuillanRunJournal::reportTakesSeveralJournals()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, scripts);

    const auto runLine = [](const QString& script) {
        return QJsonDocument(QJsonObject{{"kind", "run"},
                                         {"run", script},
                                         {"script", script},
                                         {"start", "2026-03-14T09:00:00.000Z"},
                                         {"end", "2026-03-14T09:01:00.000Z"},
                                         {"outcome", "completed"}})
                   .toJson(QJsonDocument::Compact) +
               '\n';
    };
    const QString days = m_dir->filePath("days");
    QVERIFY(QDir().mkpath(days) && QDir().mkpath(m_dir->filePath("own")));
    writeIn(days, "2026-03-14.task-0-of-2.jsonl", runLine("/a.qls"));
    writeIn(days, "2026-03-14.task-1-of-2.jsonl", runLine("/b.qls"));
    writeIn(days, "2026-03-14.jsonl", runLine("/c.qls"));
    writeIn(days, "2026-03-13.jsonl", runLine("/old.qls"));
    writeIn(m_dir->path(), "own.jsonl", runLine("/own.qls"));
    options.replaceInStrings("@", m_dir->path());

    const auto report = m_program.run(QStringList{"--report", "2026-03-14"} + options);
    QCOMPARE(report.exitCode, exitCode);
    if (exitCode != 0)
        return;
    const QString page = QString::fromUtf8(report.out);
    QStringList shown;
    for (const QString& script : QStringList{"/a.qls", "/b.qls", "/c.qls", "/old.qls", "/own.qls"}) {
        if (page.contains(QUrl::fromLocalFile(script).toString(QUrl::FullyEncoded) + "\">"))
            shown.append(script);
    }
    QCOMPARE(shown, scripts);
}

void TestQuillanRunJournal::journalKeptOnlyWhereAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("setting"); // "journal" in the section "save"; null: not there
    QTest::addColumn<bool>("inDayFile");
    QTest::addColumn<bool>("inOwnFile");
    QTest::addColumn<bool>("scriptOff"); // the script ends with "journal{off}"

    QTest::newRow("by default: the day's file") << QStringList{} << QString() << true << false << false;
    QTest::newRow("turned off for the run")
        << QStringList{"--no-journal"} << QString() << false << false << false;
    QTest::newRow("turned off in the settings") << QStringList{} << "0" << false << false << false;
    QTest::newRow("a file of its own, whatever the settings")
        << QStringList{"--journal", "own.jsonl"} << "0" << false << true << false;
    QTest::newRow("turned off by the script") << QStringList{} << QString() << false << false << true;
    QTest::newRow("turned off by the script, whatever the command line")
        << QStringList{"--journal", "own.jsonl"} << "1" << false << false << true;
}

void TestQuillanRunJournal::journalKeptOnlyWhereAsked()
{
    QFETCH(QStringList, options);
    QFETCH(QString, setting);
    QFETCH(bool, inDayFile);
    QFETCH(bool, inOwnFile);
    QFETCH(bool, scriptOff);

    // The user's own folders, in the test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_dir->filePath("config"));
    environment.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    m_program.setEnvironment(environment);
    QVERIFY(QDir(m_dir->path()).mkpath("config/Quillan"));
    if (!setting.isNull())
        writeIn(QDir(m_dir->path()).filePath("config/Quillan"), "Quillan.ini",
                "[save]\njournal=" + setting.toUtf8() + "\n");
    writeIn(m_dir->path(), "data.txt", "private;\r\n");
    const QString script = writeFormScript(m_dir->path(), address("/form"));
    if (scriptOff)
        QVERIFY(writeWhole(script, "journal{off}\r\n", QIODevice::Append));
    const QString ownFile = m_dir->filePath("own.jsonl");
    if (options.size() > 1)
        options[1] = ownFile;

    const auto ended = m_program.run(options << script);
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());

    QCOMPARE(ended.exitCode, 0);
    // The script's switch is a line that the run passes over: the record went as ever.
    QCOMPARE(namesPosted(m_server, "/sent"), QStringList{"private"});
    const QString dayFile = RunJournal::dayFile(
        RunJournal::dayFolder(m_dir->filePath("data/Quillan/Quillan")), QDate::currentDate());
    // One line for the pass (with the record) and one for the run, where asked; nowhere else.
    QCOMPARE(RunJournal::read(dayFile).size(), inDayFile ? 2 : 0);
    QCOMPARE(RunJournal::read(ownFile).size(), inOwnFile ? 2 : 0);
    QCOMPARE(QFileInfo::exists(dayFile), inDayFile);
    if (inDayFile || inOwnFile)
        QCOMPARE(RunJournal::read(inDayFile ? dayFile : ownFile).first().value("record").toString(),
                 "private;");
}

void TestQuillanRunJournal::journalThatCannotBeWrittenIsToldOnce()
{
    // Its folder is a file: nothing can go in, and the records go out all the same.
    const QString blocker = writeIn(m_dir->path(), "blocker", "not a folder");
    writeIn(m_dir->path(), "data.txt", "a;\r\nb;\r\n");
    const QString script = writeFormScript(m_dir->path(), address("/form"));
    const auto ended = m_program.run({"--journal", blocker + "/journal.jsonl", script});
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(namesPosted(m_server, "/sent"), (QStringList{"a", "b"}));
    QCOMPARE(ended.err.count("The journal cannot be written, so this run is not kept in it: " +
                             blocker.toUtf8() + "/journal.jsonl"),
             1);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestQuillanRunJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_QuillanRunJournal.moc"
