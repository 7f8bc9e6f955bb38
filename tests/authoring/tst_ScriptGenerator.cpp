// The script generator on the real engine offscreen, against the tests' own HTTP server, writing real
// files; the generated scripts are run as they are and checked by what the server received.

#include "authoring/ListBox.h"
#include "authoring/PageInspection.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptFiles.h"
#include "authoring/ScriptGenerator.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "support/FileBytes.h"
#include "support/ManualClock.h"
#include "support/PageEvaluation.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

using Fields = QList<QPair<QString, QString>>;

// The hidden field is sent with the form but gets no script line. The options carry no value
// attribute, so the browser sends their text, and since A is preselected, a B in the request shows
// that the sample was set.
const QByteArray Example = R"(<!DOCTYPE html><form action="/sent" method="post">
<input type="hidden" name="h" value="secret"><input type="text" name="user"><input type="password" name="pw">
<select name="lang"><option>A</option><option>B</option><option>C</option></select>
<input type="submit" name="go" value="Go"></form>)";

// The input has no type attribute, so it counts as text. The select starts at x, which is why a
// sent y proves a choice was made.
const QByteArray FirstStep = R"(<!DOCTYPE html><form action="/step2" method="post"><input name="first">
<select name="pick"><option>x</option><option>y</option></select>
<input type="submit" name="next" value="Next"></form>)";

// Served only as the answer to the first step's POST. The two radio buttons share a name, so each
// gets its own script line and column, but the browser sends just the one checked last.
const QByteArray SecondStep = R"(<!DOCTYPE html><form action="/final" method="post">
<input type="checkbox" name="agree" value="yes"><input type="radio" name="r" value="a">
<input type="radio" name="r" value="b"><input name="second">
<input type="submit" name="done" value="Done"></form>)";

// Names that the script format cannot carry, or only in part, beside ones that it can. ("&#47;": moc
// reads "//" in a raw string as a comment.)
const QByteArray Hostile = R"(<!DOCTYPE html><form action="/hostile-sent" method="post">
<input name="a;b"><input name="x=y"><input name="http:&#47;/x/"><input name="http_referer"><input name=" sp ">
<input name="Straße名"><input name='say "hi"'><input name="{0}|}"><input type="submit" name="go;now" value="Now">
<input type="submit" name="go" value="Go"></form>)";

// Controls whose type the page reports as written: letter case makes them no keyword of the format.
const QByteArray OtherCases = R"(<!DOCTYPE html><form action="/sent" method="post">
<object type="SUBMIT" name="obj"></object><object type="CheckBox" name="box"></object><input name="t">
<input type="submit" name="go"></form>)";

// Its target is registered as stalled, so sending this form starts a page load that does not end
// by itself.
const QByteArray Stalling = R"(<!DOCTYPE html><form action="/stalled" method="post"><input name="t">
<input type="submit" name="go"></form>)";

// Its script holds the sending back.
const QByteArray HeldBack = R"(<!DOCTYPE html><form action="/sent" method="post" onsubmit="return false">
<input name="t"><input type="submit" name="go"></form>)";

// Sends its first step by a request of its own and builds the second step from the answer.
const QByteArray OwnRequest = R"(<!DOCTYPE html><form action="/sent" method="post"><input name="first">
<input type="submit" name="next"></form><script>
document.forms[0].addEventListener('submit', function (e) {
  e.preventDefault();
  fetch('/api', {method: 'POST', body: new URLSearchParams(new FormData(e.target))}).then(function (r) {
    return r.json();
  }).then(function () {
    document.body.innerHTML = '<form action="/final" method="post"><input name="second">' +
        '<input type="submit" name="done"></form>';
  });
});
</script>)";

// Builds the expected file bytes: UTF-8, with CRLF after each line including the last. Tests
// compare these bytes with the file's raw content, so a wrong encoding or a bare LF fails them. An
// empty list gives no bytes.
QByteArray crlfLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

// The fixture shares one server across its tests, while the directory, session, inspection and
// generator are made anew for each test and each data row. Slots whose names end in _data supply
// the rows that the slot of the same name fetches.
class TestScriptGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void formsBeforeSubmit_data();
    void formsBeforeSubmit();
    void generates_data();
    void generates();
    void generatedScriptsSendTheirSampleRecord_data();
    void generatedScriptsSendTheirSampleRecord();
    void cancelledSaveWritesNothing();
    void theWaitIsBoundedAndHoldsThePage();
    void sendingsEndAsARunSeesThem_data();
    void sendingsEndAsARunSeesThem();
    void stopEndsTheWalkWithoutWriting();
    void noWalkDuringARun();
    void sampleRecord_data();
    void sampleRecord();
    void generateDataFileWritesTheSampleRecord();
    void scriptBuiltByPicksSendsItsSampleRecord();

private:
    // Returns the result instead of checking it here, because QVERIFY leaves its function with a
    // plain return and so works only in void ones. Callers wrap the call in QVERIFY.
    bool open(const QString& path);
    QString url(const QString& path) const { return m_server.url(path).toString(); }
    // Stands in for the file dialog. The callback holds a pointer to this object, so it must not
    // outlive the test.
    AskForFile answer(const QString& path);

    // Members are destroyed in reverse order of declaration: the generator goes first, then the
    // inspection, then the session both were built on, then the clock that the session was given.
    // Keep this order when adding members.
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    ManualClock m_clock;
    std::unique_ptr<BrowserSession> m_session;
    std::unique_ptr<PageInspection> m_inspection;
    std::unique_ptr<ScriptGenerator> m_generator;
    // How often a save path was asked for in the current test. It tells a walk that ended before
    // the question from one whose question was cancelled.
    int m_asked = 0;
};

// Runs once, before the first test. Pages registered here serve the whole run, since the clearing
// between tests only drops the recorded requests.
void TestScriptGenerator::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/example", Example);
    m_server.setPage("/step1", FirstStep);
    // Registered for POST, so the second step is reached by sending the first form, not by opening
    // an address.
    m_server.setPostResponse("/step2", SecondStep);
    m_server.setPage("/none", "<!DOCTYPE html><p>No forms.</p>");
    m_server.setPage("/stalling", Stalling);
    m_server.setPage("/hostile", Hostile);
    m_server.setPage("/otherCases", OtherCases);
    m_server.setStalled("/stalled");
    m_server.setPage("/heldBack", HeldBack);
    m_server.setPage("/ownRequest", OwnRequest);
    m_server.setPage("/api", "{}", "application/json");
    // The delay keeps the first form on the page for a while after it was submitted. A walk that
    // read the fields again too early would miss the second step's lines.
    m_server.setDelay("/api", 300);
}

// Runs before each test and each data row, so no page state, file or count carries over from one
// to the next.
void TestScriptGenerator::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The generator and inspection were built on the old session, so they go before it is
    // replaced. On the first call the pointers are null and the resets do nothing.
    m_generator.reset();
    m_inspection.reset();
    // The new session is complete before the assignment destroys the old one, so two exist for a
    // moment.
    m_session = std::make_unique<BrowserSession>(WebEngineBrowser::createOffscreenPage(),
                                                 RunEnvironment{m_dir->path(), m_dir->path()}, m_clock);
    m_inspection = std::make_unique<PageInspection>(*m_session);
    m_generator = std::make_unique<ScriptGenerator>(*m_session, *m_inspection);
    m_asked = 0;
    m_server.clear();
}

bool TestScriptGenerator::open(const QString& path)
{
    const bool loaded = m_session->openPage(url(path));
    // Drops the request for the page itself, so that a test's later counts hold only what its own
    // walk or run caused.
    m_server.clear();
    return loaded;
}

AskForFile TestScriptGenerator::answer(const QString& path)
{
    return [this, path] {
        // Counts the question even when the answer is a null path, which stands for a cancelled
        // dialog.
        ++m_asked;
        return path;
    };
}

void TestScriptGenerator::formsBeforeSubmit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // -1: not a count

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("blanks around") << " 2 " << 2;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("fraction") << "1.5" << -1;
    // The number is larger than 2147483647, the greatest 32-bit int, and must be refused rather
    // than cut down to some smaller count.
    QTest::newRow("beyond 32 bits") << "99999999999" << -1;
}

void TestScriptGenerator::formsBeforeSubmit()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    // The function gives an optional; value_or turns a missing count into the -1 of the table.
    QCOMPARE(ScriptGenerator::formsBeforeSubmit(text).value_or(-1), count);
}

void TestScriptGenerator::generates_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("formsBeforeSubmit");
    QTest::addColumn<QStringList>("lines"); // after the address and the data-file line
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("sent"); // paths of the forms the walk sent

    // Each line with ={n} takes column n of the record: user is column 0, pw column 1 and lang
    // column 2. Text fields use their own name as the sample, the select its second option, B. The
    // submit line takes no column.
    QTest::newRow("example page, no form sent")
        << "/example" << 0
        << QStringList({";text;user;={0}", ";password;pw;={1}", ";select-one;lang;={2}", ";submit;go;"})
        << "user;pw;B;" << QStringList();
    // Numbering runs on across pages: the first page uses columns 0 and 1, the second starts at 2.
    // Checkbox and radio samples are 1. Only the first form is sent, because the walk stops before
    // sending the last page's form although its submit line is written.
    QTest::newRow("two pages, the first sent")
        << "/step1" << 1
        << QStringList({";text;first;={0}", ";select-one;pick;={1}", ";submit;next;", ";checkbox;agree;={2}",
                        ";radio;r;={3}", ";radio;r;={4}", ";text;second;={5}", ";submit;done;"})
        << "first;y;1;1;1;second;" << QStringList({"/step2"});
    QTest::newRow("page without forms") << "/none" << 0 << QStringList() << "" << QStringList();
    // A name with ";" or "=" or an address is not listed; one with "http" is listed, but its line could
    // not count as a value line, so it gets no column.
    QTest::newRow("hostile names") << "/hostile" << 0
                                   << QStringList({";text; sp ;={0}", ";text;Straße名;={1}",
                                                   ";text;say \"hi\";={2}", ";text;{0}|};={3}",
                                                   ";submit;go;"})
                                   << " sp ;Straße名;say \"hi\";{0}|};" << QStringList();
    // Read as the runner reads them: a value set, the field's name as its sample.
    QTest::newRow("types in other letter case")
        << "/otherCases" << 0
        << QStringList({";SUBMIT;obj;={0}", ";CheckBox;box;={1}", ";text;t;={2}", ";submit;go;"})
        << "obj;box;t;" << QStringList();
}

// Checks a walk by its three results: the data file, the script beside it, and the state in which
// it leaves the session and page.
void TestScriptGenerator::generates()
{
    QFETCH(QString, page);
    QFETCH(int, formsBeforeSubmit);
    QFETCH(QStringList, lines);
    QFETCH(QString, record);
    QFETCH(QStringList, sent);

    QVERIFY(open(page));
    const QString data = m_dir->filePath("people.txt");

    QCOMPARE(m_generator->AutoGenerateScript(formsBeforeSubmit, ";", answer(data)),
             ScriptGenerator::Outcome::Written);

    QCOMPARE(readAllOf(data), crlfLines({record}));
    // The script takes the data file's full name plus .qls, here people.txt.qls, and its second
    // line names the data file without the directory.
    QCOMPARE(readAllOf(data + ".qls"),
             crlfLines(QStringList({url(page), "use{people.txt|;}"}) + lines + QStringList({"", ""})));
    QStringList posted;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.method == "POST")
            posted.append(request.path);
    }
    QCOMPARE(posted, sent);
    // The walk must give the page back, or the next run or walk would be refused.
    QVERIFY(!m_session->isBusy());
    // Even a walk that sends nothing fills in its samples: the select started at A and now reads
    // B. The inspection's list ends with its last entry selected.
    if (page == QLatin1String("/example")) {
        QCOMPARE(evaluateInPage(*m_session->page(), "document.forms[0].lang.value"), QVariant("B"));
        QCOMPARE(m_inspection->fields().selected(), m_inspection->fields().count() - 1);
    }
}

// One entry in paths and fields for each expected POST, in order of sending. A run sends one form
// more than the walk did, because the script's last submit line is carried out too: 0 forms in the
// walk give one POST, 1 form gives two.
void TestScriptGenerator::generatedScriptsSendTheirSampleRecord_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("formsBeforeSubmit");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QList<Fields>>("fields");

    // Each form goes with the button that its submit line names, as a person's click sends it.
    QTest::newRow("one page")
        << "/example" << 0 << QStringList({"/sent"})
        << QList<Fields>({{{"h", "secret"}, {"user", "user"}, {"pw", "pw"}, {"lang", "B"}, {"go", "Go"}}});
    // Both radio lines carry the sample 1, so a is checked first and then b, and the browser sends
    // only r=b.
    QTest::newRow("two pages")
        << "/step1" << 1 << QStringList({"/step2", "/final"})
        << QList<Fields>({{{"first", "first"}, {"pick", "y"}, {"next", "Next"}},
                          {{"agree", "yes"}, {"r", "b"}, {"second", "second"}, {"done", "Done"}}});
    // Every value as the generator wrote it, but for the quotes that a value never keeps.
    QTest::newRow("hostile names") << "/hostile" << 0 << QStringList({"/hostile-sent"})
                                   << QList<Fields>({{{"a;b", ""},
                                                      {"x=y", ""},
                                                      {"http://x/", ""},
                                                      {"http_referer", ""},
                                                      {" sp ", " sp "},
                                                      {"Straße名", "Straße名"},
                                                      {"say \"hi\"", "say hi"},
                                                      {"{0}|}", "{0}|}"},
                                                      {"go", "Go"}}});
}

// Closes the circle: the walk writes script and data, then the same session runs that script and
// the server's records show whether the samples arrived.
void TestScriptGenerator::generatedScriptsSendTheirSampleRecord()
{
    QFETCH(QString, page);
    QFETCH(int, formsBeforeSubmit);
    QFETCH(QStringList, paths);
    QFETCH(QList<Fields>, fields);

    QVERIFY(open(page));
    const QString data = m_dir->filePath("sample.txt");
    QCOMPARE(m_generator->AutoGenerateScript(formsBeforeSubmit, ";", answer(data)),
             ScriptGenerator::Outcome::Written);
    // The walk may itself have sent forms, such as /step2, which must not be counted with those of
    // the run.
    m_server.clear();

    const RunResult result = runToEnd(*m_session, RunRequest{data + ".qls"});

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(result.errorCount(), 0);
    QList<RecordedRequest> posts;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.method == "POST")
            posts.append(request);
    }
    // Comparing the sizes first keeps the indexing below in range, since a failed QCOMPARE returns
    // from the test.
    QCOMPARE(posts.size(), paths.size());
    for (int i = 0; i < posts.size(); ++i) {
        QCOMPARE(posts.at(i).path, paths.at(i));
        QCOMPARE(posts.at(i).fields, fields.at(i));
    }
}

// The walk itself needs no file, so the question comes once, at its end. Cancelling it must leave
// neither a data file nor a script behind.
void TestScriptGenerator::cancelledSaveWritesNothing()
{
    QVERIFY(open("/example"));
    QCOMPARE(m_generator->AutoGenerateScript(0, ";", answer(QString())), ScriptGenerator::Outcome::Cancelled);
    QCOMPARE(m_asked, 1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(m_server.requests().size(), 0);
}

void TestScriptGenerator::theWaitIsBoundedAndHoldsThePage()
{
    // The form is sent to an address that never answers: the walk waits up to the page-wait limit.
    constexpr int LimitSeconds = 2;
    m_session->setPageTimeoutSeconds(LimitSeconds);
    QVERIFY(open("/stalling"));
    const QString script = m_dir->filePath("other.qls");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(crlfLines({url("/example")}));
    file.close();
    // Both start at values that the checks below reject, so the test also fails if the handler was
    // never called.
    bool busy = false;
    RunOutcome nestedRun = RunOutcome::Completed;
    // Called while AutoGenerateScript is still waiting for the stalled answer, which makes it a
    // look from inside the walk's wait.
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.path != QLatin1String("/stalled"))
            return;
        busy = m_session->isBusy();
        // A run started inside the walk's wait (a schedule) is refused and does not end that wait.
        nestedRun = runToEnd(*m_session, RunRequest{script}).outcome;
    });
    QElapsedTimer clock;
    clock.start();

    // The wait running out is not an outcome of its own: the walk goes on to the save question,
    // and the null answer there makes the result Cancelled.
    const auto outcome = m_generator->AutoGenerateScript(1, ";", answer(QString()));

    const qint64 elapsed = clock.elapsed();
    // Done before the first check, because a failed check returns at once. The server outlives
    // this function, and a later request would otherwise write to locals that are gone.
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);
    QCOMPARE(outcome, ScriptGenerator::Outcome::Cancelled);
    QVERIFY(busy);
    QCOMPARE(nestedRun, RunOutcome::Busy);
    // The script's only line is this address, so a count of 0 shows that the refused run loaded
    // nothing.
    QCOMPARE(m_server.countFor("GET", "/example"), 0);
    // With a limit of 2 s the walk must take from 2000 up to, but not including, 3500 ms. The
    // lower bound shows that the refused run did not cut the wait short.
    QVERIFY2(elapsed >= LimitSeconds * 1000 && elapsed < LimitSeconds * 1000 + 1500,
             qPrintable(QString::number(elapsed)));
    QVERIFY(!m_session->isBusy());
}

void TestScriptGenerator::sendingsEndAsARunSeesThem_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("lines"); // after the address and the data-file line
    QTest::addColumn<QStringList>("sent");  // paths of the forms that reached the server

    // Seen at once, not after the page-wait limit: the walk ends with the line that sent nothing.
    QTest::newRow("held back by the page")
        << "/heldBack" << QStringList({";text;t;={0}", ";submit;go;"}) << QStringList();
    // The page cancels the normal sending, so the server gets /api and not /sent. The second
    // step's fields appear without a page load, and their numbering goes on at 1.
    QTest::newRow("sent by the page's own request")
        << "/ownRequest"
        << QStringList({";text;first;={0}", ";submit;next;", ";text;second;={1}", ";submit;done;"})
        << QStringList({"/api"});
}

void TestScriptGenerator::sendingsEndAsARunSeesThem()
{
    QFETCH(QString, page);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sent);

    QVERIFY(open(page));
    const QString data = m_dir->filePath("walk.txt");
    QElapsedTimer clock;
    clock.start();

    // The walk may send one form in both rows, yet in the first nothing leaves the page. That is
    // still a finished walk with its files written, not a failure.
    QCOMPARE(m_generator->AutoGenerateScript(1, ";", answer(data)), ScriptGenerator::Outcome::Written);

    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed))); // the limit is 60 s
    QCOMPARE(readAllOf(data + ".qls"),
             crlfLines(QStringList({url(page), "use{walk.txt|;}"}) + lines + QStringList({"", ""})));
    QStringList posted;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.method == "POST")
            posted.append(request.path);
    }
    QCOMPARE(posted, sent);
}

void TestScriptGenerator::stopEndsTheWalkWithoutWriting()
{
    QVERIFY(open("/stalling"));
    // Connected after the page was opened, so that its own request does not ask for a stop before
    // the walk begins.
    connect(&m_server, &TestHttpServer::requestReceived, this, [this] { m_session->requestStop(); });
    QElapsedTimer clock;
    clock.start();

    const auto outcome = m_generator->AutoGenerateScript(1, ";", answer(m_dir->filePath("data.txt")));

    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);
    QCOMPARE(outcome, ScriptGenerator::Outcome::Stopped);
    // Half the default page wait, in milliseconds: a walk that ended only when the wait ran out
    // would fail here.
    QVERIFY(clock.elapsed() < PageWaiter::DefaultTimeoutSeconds * 1000 / 2);
    // A stopped walk ends before the save question, so although the callback has a usable path, it
    // is not called.
    QCOMPARE(m_asked, 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

// The reverse of a run started during a walk: here the run holds the page, and the walk is refused
// without disturbing it.
void TestScriptGenerator::noWalkDuringARun()
{
    const QString script = m_dir->filePath("run.qls");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(crlfLines({url("/example")}));
    file.close();
    // Starts at Written so that Busy can come only from the handler, which tries a walk when the
    // run's request reaches the server.
    ScriptGenerator::Outcome duringRun = ScriptGenerator::Outcome::Written;
    connect(&m_server, &TestHttpServer::requestReceived, this, [&] {
        duringRun = m_generator->AutoGenerateScript(0, ";", answer(m_dir->filePath("data.txt")));
    });

    QCOMPARE(runToEnd(*m_session, RunRequest{script}).outcome, RunOutcome::Completed);

    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);
    QCOMPARE(duringRun, ScriptGenerator::Outcome::Busy);
    QCOMPARE(m_asked, 0);
}

void TestScriptGenerator::sampleRecord_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("record");

    // The text field gives its name, the select and the checkbox give 1. The address, use, submit
    // and href lines take no column, and the separator also follows the last value.
    QTest::newRow("one value a value line")
        << QStringList({"http://x/", "use{data.txt|;}", ";text;a;={0}", ";select-one;s;={1}",
                        ";checkbox;c;={2}", ";submit;go;", ";href;3;"})
        << ";"
        << "a;1;1;";
    // The line without a value reads no column: it fills the one that no line reads.
    QTest::newRow("field line without value") << QStringList({";text;b;", ";radio;r;={0}"}) << ","
                                              << "1,b,";
    // Each line's sample stands where its {n} reads, whatever its place among the lines.
    QTest::newRow("fixed value before the numbered lines")
        << QStringList({";text;a;=Germany", ";text;b;={0}", ";select-one;s;={1}"}) << ";"
        << "b;1;a;";
    // Lines a and c both ask for column 0, and the first one, a, gets it; d takes column 1. The
    // fixed line b and the displaced c then fill the free columns 2 and 3 in script order.
    QTest::newRow("numbering reset after a fixed value")
        << QStringList({";text;a;={0}", ";text;b;=x", ";text;c;={0}", ";text;d;={1}"}) << ";"
        << "a;d;b;c;";
    // The samples follow the numbers, not the order of lines: a goes to column 0, b to 1 as a
    // checkbox's 1, and c to 2.
    QTest::newRow("lines moved out of column order")
        << QStringList({"http://x/", ";text;c;={2}", ";checkbox;b;={1}", ";submit;go;", ";text;a;={0}"})
        << ";"
        << "a;1;c;";
    // Three field lines make three columns, so 7 is out of reach. Line a takes column 1, then r
    // and far fill columns 0 and 2 in script order.
    QTest::newRow("random number, and a column no record of this script reaches")
        << QStringList({";text;r;={randomnum->9}", ";text;far;={7}", ";text;a;={1}"}) << ";"
        << "r;a;far;";
    QTest::newRow("https address, short and empty entries")
        << QStringList({"https://x/", "", "word", "a;b", ";password;pw;=x"}) << ";"
        << "pw;";
    QTest::newRow("empty separator") << QStringList({";text;a;={0}", ";text;b;={1}"}) << ""
                                     << "ab";
}

void TestScriptGenerator::sampleRecord()
{
    QFETCH(QStringList, script);
    QFETCH(QString, separator);
    QFETCH(QString, record);
    // Works from the script's text alone, with no page to ask. That is why a select's sample is 1
    // here, where a walk writes the option's text.
    QCOMPARE(ScriptGenerator::sampleRecord(script, separator), record);
}

void TestScriptGenerator::generateDataFileWritesTheSampleRecord()
{
    ListBox script;
    script.setEntries({"http://x/", ";text;a;={0}", ";select-one;s;={1}", ";submit;go;"});
    const QString data = m_dir->filePath("data.txt");

    // A cancelled question returns false and leaves the disk untouched; the next call, with a
    // path, writes the file.
    QVERIFY(!ScriptGenerator::GenerateDataFile(script, ";", answer(QString())));
    QVERIFY(!QFile::exists(data));
    QVERIFY(ScriptGenerator::GenerateDataFile(script, ";", answer(data)));

    QCOMPARE(readAllOf(data), QByteArray("a;1;\r\n"));
    // Index 3 is the last of the four entries.
    QCOMPARE(script.selected(), 3);
}

void TestScriptGenerator::scriptBuiltByPicksSendsItsSampleRecord()
{
    // As a person builds it: the page's address, the data file, four picked fields, then the sample
    // record and the script saved.
    QVERIFY(open("/example"));
    ScriptEditor editor(m_session->browser());
    // A reference to the inspection's own list, so the selections made below are what pickField
    // reads.
    ListBox& fields = m_inspection->fields();
    const QString data = m_dir->filePath("people.csv");
    const QString script = m_dir->filePath("people.qls");
    editor.add(m_inspection->address());
    // Links the file before it exists; it is written further down, with the same separator. The
    // use line here holds the full path, unlike that of a generated script.
    QVERIFY(ScriptFiles::LinkFile(editor.script(), ";", answer(data)));
    // The order of picking sets the numbering: user, pw and lang become columns 0, 1 and 2, while
    // the submit button gets none.
    for (const char* name : {"user", "pw", "lang", "go"}) {
        // Finds the list entry by field name whatever its type; the hyphen in the character class
        // lets select-one match.
        fields.select(int(fields.entries().indexOf(QRegularExpression(";[a-z-]+;" + QString(name) + ";"))));
        editor.pickField(fields);
    }
    // The record is built from the script alone, so the sample for lang is 1. The run below sends
    // B for it, the second option, so the number counts from 0.
    QVERIFY(ScriptGenerator::GenerateDataFile(editor.script(), ";", answer(data)));
    QVERIFY(ScriptFiles::SaveScript(editor.script(), answer(script)));
    QCOMPARE(readAllOf(script), crlfLines({url("/example"), "use{" + data + "|;}", ";text;user;={0}",
                                           ";password;pw;={1}", ";select-one;lang;={2}", ";submit;go;"}));

    const RunResult result = runToEnd(*m_session, RunRequest{script});

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(result.errorCount(), 0);
    const QList<RecordedRequest> sent = m_server.requestsFor("POST", "/sent");
    // One POST and no more; the check also guards the call of first() below.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().fields,
             Fields({{"h", "secret"}, {"user", "user"}, {"pw", "pw"}, {"lang", "B"}, {"go", "Go"}}));
}

// Written out instead of using a QTEST macro, so that the engine is prepared before the
// application object exists.
int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    // Declared after the application, so the test and the web page it holds are destroyed while
    // the application still exists.
    TestScriptGenerator test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScriptGenerator.moc"
