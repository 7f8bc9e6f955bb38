// The runner end to end: real scripts and data files, the real engine offscreen, and the tests' own
// HTTP server recording what each form sent.

#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/RunObserver.h"
#include "execution/run/RunReport.h"
#include "execution/run/ScriptRunner.h"
#include "support/FileBytes.h"
#include "support/ManualClock.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

namespace {

using Fields = QList<QPair<QString, QString>>;

// Collects what a run reports, one list per kind of event, so a test can compare the whole list:
// an extra, missing or reordered call then fails it. The runner holds a pointer to the one
// instance in the test class, so init() empties it by assignment instead of replacing the object.
struct RecordingObserver : RunObserver
{
    QStringList progress;
    QStringList errorLabels;
    QList<QPair<QString, QString>> messages; // title, text
    QStringList notes;                       // every line of the run's log, in order
    QStringList failures;                    // those of them that concern the run as a whole
    QList<PassReport> failedPasses;
    QList<RunReport> runs;

    void progressChanged(int done, int passCount) override
    {
        progress.append(QStringLiteral("Executed: %1 / %2").arg(done).arg(passCount));
    }
    void errorCountChanged(int errors) override
    {
        errorLabels.append(QStringLiteral("Error: %1").arg(errors));
    }
    void showError(const QString& title, const QString& text) override { messages.append({title, text}); }
    void runMessage(const QString& text) override { notes.append(text); }
    // A failure goes into both lists. A test that expects an empty notes list therefore also
    // proves that no failure was reported, and a failure keeps its place among the other lines.
    void runFailure(const QString& text) override
    {
        failures.append(text);
        runMessage(text);
    }
    // Passes that went through are dropped here, so this list cannot be used to count passes; the
    // progress labels serve for that.
    void passEnded(const PassReport& report) override
    {
        if (report.failed())
            failedPasses.append(report);
    }
    void runEnded(const RunReport& report) override { runs.append(report); }
};

// The form has no submit control, so a line such as ";submit;x;" finds no button to press and the
// form goes out because the pass filled it. The option with the text "1" stands at position 2,
// which makes a value of 1 ambiguous between text and position.
const QByteArray kFormPage = R"(<!doctype html><html><body>
<form action="/sent" method="post">
  <input type="text" name="name">
  <input type="password" name="pw">
  <textarea name="note"></textarea>
  <input type="hidden" name="h" value="">
  <select name="color"><option>red</option><option>green</option><option>1</option></select>
  <select name="tags" multiple><option>a</option><option>b</option><option>c</option></select>
  <input type="radio" name="size" value="S"><input type="radio" name="size" value="M">
  <input type="radio" name="size" value="L">
  <input type="checkbox" name="agree" value="yes">
</form></body></html>)";

// Each form posts to a path of its own, so the path of the recorded POST tells which form a key
// picked. Only the second form has a name, and it can also be reached as number 1.
const QByteArray kThreeForms = R"(<!doctype html><html><body>
<form action="/f0" method="post"><input name="q"></form>
<form action="/f1" method="post" name="login"><input name="q"></form>
<form action="/f2" method="post"><input name="q"></form>
</body></html>)";

// An editor's form with several buttons; the server must learn which one was pressed.
const QByteArray kButtons = R"(<!doctype html><form action="/sent" method="post"><input name="text" value="t">
<button name="do[save]" value="Save">Save</button>
<input type="submit" name="do[preview]" value="Preview">
<input type="submit" name="do[cancel]" value="Cancel">
<input type="image" name="go" alt="Go">
</form>)";

// Shows that it is loading, and builds its form a second after its load.
const QByteArray kLateForm = R"(<!doctype html><p id="state">Loading</p><script>
var dots = setInterval(function () { state.textContent += '.'; }, 100);
setTimeout(function () {
  clearInterval(dots);
  document.body.insertAdjacentHTML('beforeend', '<form action="/sent" method="post"><input name="name">' +
      '<input type="submit" name="go" value="Go"></form>');
}, 1000);
</script>)";

// Picks a country and the list of cities follows, rebuilt once the page's promise settles, as forms
// of script frameworks update the page after a change.
const QByteArray kCityFollowsCountry = R"(<!doctype html><form action="/sent" method="post">
<select name="country"><option>--</option><option>DE</option><option>FR</option></select>
<select name="city"><option>--</option></select><input name="zip"><input name="note"></form><script>
var cities = {DE: ['Berlin', 'Bonn'], FR: ['Paris', 'Lyon']};
document.forms[0].country.addEventListener('change', function (e) {
  Promise.resolve().then(function () {
    document.forms[0].city.innerHTML = '<option>--</option>' + cities[e.target.value].map(function (c) {
      return '<option>' + c + '</option>';
    }).join('');
  });
});
</script>)";

// A company's VAT number is asked for only once the server has said that the kind of customer needs
// one: the field comes a moment after the choice, between two fields that are there all along.
const QByteArray kVatAfterAsking = R"(<!doctype html><form action="/sent" method="post">
<select name="kind"><option>Person</option><option>Company</option></select><span id="more"></span>
<input name="name"><input name="city"></form><script>
document.forms[0].kind.addEventListener('change', function (e) {
  fetch('/needsVat').then(function (r) { return r.text(); }).then(function () {
    more.innerHTML = '<input name="vat">';
  });
});
</script>)";

// Suggests the city for a postcode a moment after the postcode changes, as address forms do: in the
// next animation frame, or once the event is over. A person sees the suggestion and types the city
// over it.
QByteArray citySuggested(const QByteArray& later)
{
    // The argument is the name of a browser function and lands directly before the opening
    // parenthesis: "setTimeout" gives setTimeout(function () {...}). The postcode is read inside
    // the event and the city is written later, so a run that types the city too early has it
    // overwritten.
    return R"(<!doctype html><form action="/sent" method="post">
<input name="zip"><input name="city"><input name="street"><input type="submit" name="x" value="Send">
</form><script>
var form = document.forms[0];
form.zip.addEventListener('change', function () {
  var zip = form.zip.value;
  )" + later +
           R"((function () { form.city.value = 'suggested for ' + zip; });
});
</script>)";
}

// Served as the answer to a POST to /next. Its field has another name than the one on the first
// page and its form another target, so a POST to /final proves that the run worked on the second
// page.
const QByteArray kNextStep = R"(<!doctype html><html><body>
<form action="/final" method="post"><input name="second"></form></body></html>)";

} // namespace

// All tests share one server, one browser page and one waiter, which are costly to set up, while
// the runner and both directories are new for each test. Whatever a test changes on the shared
// objects has to be put back in init().
class TestScriptRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test function and
    // again around each row of its _data function. Rows of one test therefore do not share files
    // or recorded requests.
    void initTestCase();
    void init();
    void cleanup();

    void everyLineTypeFillsItsField();
    void failingStepsAreSkipped();
    void formKeys_data();
    void formKeys();
    void fieldLinesAfterASubmitActOnTheNewPage();
    void fieldsFollowThePageScriptsOfTheFieldsBefore_data();
    void fieldsFollowThePageScriptsOfTheFieldsBefore();
    void aValueThePageSuggestsIsTypedOver_data();
    void aValueThePageSuggestsIsTypedOver();
    void submitLinePressesTheButtonItNames_data();
    void submitLinePressesTheButtonItNames();
    void formBuiltAfterTheLoadIsFilledAndSent();
    void lastStepsLandBeforeTheRunEnds_data();
    void lastStepsLandBeforeTheRunEnds();
    void startAddressAlone_data();
    void startAddressAlone();
    void records_data();
    void records();
    void malformedRecordIsRefusedAndLogged();
    void replacementsQuotesAndHostileValues();
    void missingScript();
    void firstLineNotAnAddress_data();
    void firstLineNotAnAddress();
    void missingDataFileEndsTheRunSilently();
    void pageThatNeverCompletesDoesNotHangTheRun_data();
    void pageThatNeverCompletesDoesNotHangTheRun();
    void passesThatDidNotGoThrough_data();
    void passesThatDidNotGoThrough();
    void stopEndsTheRunAndKeepsTheDataFile();
    void stopFollowsASentFormToItsPage();
    void stopAskedJustBeforeAWaitIsHonoured();
    void secondRunDuringARunIsRefused();
    void runsOnTwoPagesOverlap();
    void reportTimesComeFromTheClock();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Returns bytes because the scripts are put together as byte arrays, in which a test can also
    // place bytes that are not valid UTF-8.
    QByteArray url(const QString& path) const { return m_server.url(path).toString().toUtf8(); }
    // The defaults run each record once and leave the data file as it is; tests about using up or
    // deleting records pass their own choice.
    RunResult run(const QString& script, RecordChoice records = RecordChoice::eachRecord(),
                  bool deleteDataFile = false);

    TestHttpServer m_server;
    // The order of these members matters. The browser is built on the page, the waiter on the
    // browser and the runner on both and the clock, and C++ destroys members in reverse, so each
    // goes before what it refers to.
    std::unique_ptr<AnsweringPage> m_page;
    std::unique_ptr<WebEngineBrowser> m_browser;
    std::unique_ptr<PageWaiter> m_waiter;
    ManualClock m_clock;
    std::unique_ptr<ScriptRunner> m_runner;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_programDir;
    // Declared after the runner and so destroyed before it, although the runner holds its address.
    // That works because cleanup() has already destroyed the runner; keep that step when changing
    // the teardown.
    RecordingObserver m_observer;
};

void TestScriptRunner::initTestCase()
{
    // The addresses from url() depend on the listening server, so this comes before anything that
    // needs them.
    QVERIFY(m_server.listen());
    m_server.setPage("/form", kFormPage);
    m_server.setPage("/forms", kThreeForms);
    m_server.setPostResponse("/next", kNextStep);
    // The page that does not come. Tests use it to reach the page-wait limit, or to hold a run in
    // a wait while something else happens.
    m_server.setStalled("/never");
    m_server.setPage("/toNever", R"(<!doctype html><form action="/never" method="post"><input name="name">
        <input type="submit" name="x"></form>)");
    // A control named "submit" hides the form's own submit() method from scripts, since
    // form.submit then yields the control. The pages built with it check that such a form can
    // still be sent by a line that names no existing button.
    const QByteArray submitControl = R"(<input type="submit" name="submit" value="Go"></form>)";
    m_server.setPage(
        "/cancels",
        R"(<!doctype html><form action="/sent" method="post" onsubmit="return false"><input name="name">)" +
            submitControl);
    // The form itself is sent here without trouble; it is the answer that fails. That keeps "sent,
    // but the page after it is an error" apart from "nothing was sent", as on /cancels.
    m_server.setPage("/toBroken",
                     R"(<!doctype html><form action="/broken" method="post"><input name="name">)" +
                         submitControl);
    m_server.setFault("/broken", TestHttpServer::Fault::ServerError);
    m_server.setPage("/toLate", R"(<!doctype html><form action="/late" method="post"><input name="name">)" +
                                    submitControl);
    // Chosen to lie between two limits: 1.5 s is longer than the 1 s limit in
    // passesThatDidNotGoThrough(), so the answer is late there, but well within the time
    // runsOnTwoPagesOverlap() allows, where the same page must complete.
    m_server.setDelay("/late", 1500);
    // The page stops the normal submission and posts the same fields with fetch(). No new page
    // loads, so the run cannot take a page load as the sign that the record went out.
    m_server.setPage("/fetches", R"(<!doctype html><form action="/sent" method="post"><input name="name">)" +
                                     submitControl +
                                     R"(<script>document.forms[0].addEventListener('submit', e => {
        e.preventDefault(); fetch('/api', {method: 'POST', body: new URLSearchParams(new FormData(e.target))})
        .then(r => r.text()); });</script>)");
    m_server.setPage("/api", "{}", "application/json");
    // Long enough that the answer is not there at once, yet far below the 1 s limit used with this
    // page, so a run that waits for the request still completes.
    m_server.setDelay("/api", 200);
    m_server.setPage("/buttons", kButtons);
    m_server.setPage("/late", kLateForm);
    // The link and the list both lead to /landed, but with different queries, so the recorded
    // request tells which of them moved the page. The text field moves nothing and serves as the
    // opposite case.
    m_server.setPage("/moves", R"(<!doctype html><a href="/landed?by=link">on</a><form>
        <select name="s" onchange="location.href = '/landed?by=script'"><option>a</option><option>b</option>
        </select><input name="t"></form>)");
    m_server.setPage("/landed", "<!doctype html><p>landed</p>");
    m_server.setPage("/toNeverByLink", R"(<!doctype html><a href="/never">on</a>)");
    m_server.setPage("/cities", kCityFollowsCountry);
    m_server.setPage("/vat", kVatAfterAsking);
    m_server.setPage("/suggestsInAFrame", citySuggested("requestAnimationFrame"));
    m_server.setPage("/suggestsAfterTheEvent", citySuggested("setTimeout"));
    m_server.setPage("/needsVat", "yes", "text/plain");
    // The VAT field appears no sooner than 300 ms after the choice, while the name and city fields
    // are there from the start. A run that does not wait would skip the VAT line and fill the
    // later ones.
    m_server.setDelay("/needsVat", 300);
    // Built in the order of dependence: the browser wraps the page and the waiter watches the
    // browser. The page then stays for all tests, so a test starts with whatever page the one
    // before left open.
    m_page = WebEngineBrowser::createOffscreenPage();
    m_browser = std::make_unique<WebEngineBrowser>(m_page.get());
    m_waiter = std::make_unique<PageWaiter>(*m_browser);
}

void TestScriptRunner::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_programDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_programDir->isValid());
    // The runner works with the temporary program directory, where the tests place replace.txt and
    // look for error.txt. The "user" path is only named here and not created.
    RunEnvironment environment{m_programDir->path(), m_programDir->filePath(QStringLiteral("user"))};
    m_runner = std::make_unique<ScriptRunner>(*m_browser, *m_waiter, environment, m_clock);
    m_runner->setObserver(&m_observer);
    // Assigning a fresh value clears the lists but keeps the address, so the pointer given to the
    // runner in the line before stays good.
    m_observer = RecordingObserver();
    // Several tests lower the limit to 1 or 2 s on the shared waiter. Without this line the next
    // test would inherit it and could give up on a page that is merely slow.
    m_waiter->setTimeoutSeconds(PageWaiter::DefaultTimeoutSeconds);
    // The tests count requests from zero and look at the first or last one, so requests of the
    // test before must be gone. The pages set in initTestCase() are still needed afterwards.
    m_server.clear();
}

void TestScriptRunner::cleanup()
{
    // Destroying the runner also ends the server connections that name it as their context object.
    // Otherwise a stop handler from one test would fire during the next, and one of these handlers
    // refers to local variables of its finished test.
    m_runner.reset();
}

QString TestScriptRunner::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // Stops the whole program instead of failing one test, since QVERIFY returns without a value
    // and cannot be used in a function that returns a string. A short write counts as a failure
    // too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file object closes on the way out, which writes its buffer to disk, so the caller can
    // start a run on the path at once.
    return path;
}

RunResult TestScriptRunner::run(const QString& script, RecordChoice records, bool deleteDataFile)
{
    // Returns when the run has ended, so the tests can compare the result, the requests and the
    // files directly afterwards.
    return runToEnd(*m_runner, RunRequest{script, records, deleteDataFile});
}

void TestScriptRunner::everyLineTypeFillsItsField()
{
    // Each field line reads form key, type, element, "=" and value. The value runs to the end of
    // the line, so "x;y" keeps its semicolon, and the quotes around "quoted" are taken off.
    // Positions count from 0: tags 0 and 2 are a and c, and size 1 is M.
    const QString script = writeFile("all.qls", url("/form") + "\r\n"
                                                               ";text;name;=Alice\r\n"
                                                               ";password;pw;=s3cret\r\n"
                                                               "\r\n"
                                                               ";textarea;note;=x;y\r\n"
                                                               ";hidden;h;=\"quoted\"\r\n"
                                                               ";select-one;color;=1\r\n"
                                                               ";select-multiple;tags;=0\r\n"
                                                               ";select-multiple;tags;=2\r\n"
                                                               ";radio;size;=1\r\n"
                                                               ";checkbox;agree;=TRUE\r\n"
                                                               ";submit;x;\r\n\r\n");
    const auto result = run(script);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(m_observer.progress, QStringList{"Executed: 1 / 1"});
    QCOMPARE(m_observer.errorLabels, QStringList{"Error: 0"});
    QCOMPARE(m_server.countFor("POST", "/sent"), 1);
    // The select-one value equals the third option's text, so text wins over position 1 (green).
    const Fields expected{{"name", "Alice"}, {"pw", "s3cret"}, {"note", "x;y"},
                          {"h", "quoted"},   {"color", "1"},   {"tags", "a"},
                          {"tags", "c"},     {"size", "M"},    {"agree", "yes"}};
    // A browser sends the fields in page order and one pair for each chosen option of a multiple
    // list, which is why "tags" occurs twice. The list comparison checks that order as well as the
    // values.
    QCOMPARE(m_server.requestsFor("POST", "/sent").first().fields, expected);
    // The script has the address line, nine field lines and the submit line, eleven in all, and
    // two blank lines that must not be counted.
    QCOMPARE(m_runner->scriptText().count(QLatin1String("\r\n")), 11); // empty lines are not kept
}

void TestScriptRunner::failingStepsAreSkipped()
{
    // Each bad line is followed by more lines, and the last field line is a good one, so its value
    // in the sent form shows that none of the failures ended the pass or touched the wrong field.
    const QString script = writeFile("skips.qls",
                                     url("/form") + "\n"
                                                    "oops\n" // too few fields
                                                    "7;text;name;=no such form\n"
                                                    ";text;nosuch;=no such element\n"
                                                    ";select-one;color;=abc\n" // no text match, no number
                                                    ";select-one;color;=9\n"   // position out of range
                                                    ";radio;size;=abc\n"
                                                    ";checkbox;agree;=maybe\n"
                                                    ";href;99;\n" // no such link
                                                    ";text;name;=still runs\n"
                                                    ";submit;x;\n");
    const auto result = run(script);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    const auto sent = m_server.requestsFor("POST", "/sent");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("name"), QStringLiteral("still runs"));
    // Neither "abc" nor position 9 may change the list, so it keeps the first option, which the
    // browser selects by itself. An unchecked radio button or checkbox is not sent at all, hence
    // the null values below.
    QCOMPARE(sent.first().value("color"), QStringLiteral("red"));
    QVERIFY(sent.first().value("size").isNull());
    QVERIFY(sent.first().value("agree").isNull());
}

void TestScriptRunner::formKeys_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("action");
    // An empty key takes the first form. The other rows pick by number, counted from 0, or by the
    // form's name, and blanks around either are ignored. "1.6" is rounded to 2 and picks /f2;
    // cutting off the fraction would pick /f1.
    QTest::newRow("empty: first form") << QByteArray() << "/f0";
    QTest::newRow("number: third form") << QByteArray("2") << "/f2";
    QTest::newRow("name") << QByteArray("login") << "/f1";
    QTest::newRow("blank-padded number") << QByteArray("  1  ") << "/f1";
    QTest::newRow("blank-padded name") << QByteArray(" login ") << "/f1";
    QTest::newRow("rounded number") << QByteArray("1.6") << "/f2";
}

void TestScriptRunner::formKeys()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, action);
    // The same key stands on the field line and on the submit line, so both must find the same
    // form. The submit line names a text field, not a button, and the form is sent because the
    // line before filled it.
    const QString script =
        writeFile("keys.qls", url("/forms") + "\r\n" + key + ";text;q;=v\r\n" + key + ";submit;q;\r\n");
    run(script);
    // The last request is examined, so any request after the form's POST would fail the test too.
    QCOMPARE(m_server.requests().last().method, QByteArray("POST"));
    QCOMPARE(m_server.requests().last().path, action);
    QCOMPARE(m_server.requests().last().fields, (Fields{{"q", "v"}}));
}

void TestScriptRunner::fieldLinesAfterASubmitActOnTheNewPage()
{
    m_server.setPage("/first", R"(<form action="/next" method="post"><input name="one"></form>)");
    // The third field line names an element that exists only in the answer to the first submit. It
    // can succeed only if the run waits for the new page before it goes on.
    const QString script = writeFile("steps.qls", url("/first") + "\r\n"
                                                                  ";text;one;=1\r\n"
                                                                  ";submit;x;\r\n"
                                                                  ";text;second;=2\r\n"
                                                                  ";submit;x;\r\n");
    run(script);
    QCOMPARE(m_server.requestsFor("POST", "/next").size(), 1);
    const auto final = m_server.requestsFor("POST", "/final");
    QCOMPARE(final.size(), 1);
    // One field and nothing else: the value typed on the first page must not turn up in the second
    // form.
    QCOMPARE(final.first().fields, (Fields{{"second", "2"}}));
}

void TestScriptRunner::fieldsFollowThePageScriptsOfTheFieldsBefore_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<Fields>("expected");

    // When the country line is done, "Bonn" is not yet in the city list; it appears once the
    // promise has settled. The empty note field is part of the expected data because a browser
    // also sends text fields left blank.
    QTest::newRow("a list rebuilt by a promise of the list before")
        << "/cities"
        << QByteArray(";select-one;country;=DE\r\n;select-one;city;=Bonn\r\n;text;zip;=53111\r\n")
        << Fields{{"country", "DE"}, {"city", "Bonn"}, {"zip", "53111"}, {"note", ""}};
    // The VAT field is inserted between the list and the name field, so it comes second in what is
    // sent. Its line must wait for the field, although the fields of the next lines are already
    // there.
    QTest::newRow("a field that comes after the server's answer, between two that are there")
        << "/vat"
        << QByteArray(";select-one;kind;=Company\r\n;text;vat;=DE123\r\n;text;name;=ACME\r\n"
                      ";text;city;=Bonn\r\n")
        << Fields{{"kind", "Company"}, {"vat", "DE123"}, {"name", "ACME"}, {"city", "Bonn"}};
}

void TestScriptRunner::fieldsFollowThePageScriptsOfTheFieldsBefore()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, lines);
    QFETCH(Fields, expected);
    // No button named "x" exists on either page, so the form is sent as the one that the pass has
    // filled.
    const QString script = writeFile("follows.qls", url(page) + "\r\n" + lines + ";submit;x;\r\n");

    const auto result = run(script);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    const auto posts = m_server.requestsFor("POST", "/sent");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().fields, expected);
}

void TestScriptRunner::aValueThePageSuggestsIsTypedOver_data()
{
    QTest::addColumn<QString>("page");
    // Two rows, since an animation frame and a timer fire at different moments after the event;
    // waiting for one of them does not prove waiting for the other.
    QTest::newRow("in the next animation frame") << "/suggestsInAFrame";
    QTest::newRow("in a timeout") << "/suggestsAfterTheEvent";
}

void TestScriptRunner::aValueThePageSuggestsIsTypedOver()
{
    QFETCH(QString, page);
    // The suggestion comes a moment after the postcode, often before the next line but not always:
    // enough records that a run not waiting for it sends a suggestion.
    constexpr int Records = 30;
    QByteArray data;
    // Record 7, for example, becomes "10007;City 7;Main St;". Three value lines use the record, so
    // it has three separators. The differing postcodes and cities let a wrong value be traced to
    // its record.
    for (int record = 0; record < Records; ++record)
        data += QByteArray::number(10000 + record) + ";City " + QByteArray::number(record) + ";Main St;\r\n";
    writeFile("addresses.txt", data);
    // The last line loads the page again, so each record starts on an empty form and not on the
    // answer to the record before.
    const QString script = writeFile("suggests.qls", url(page) +
                                                         "\r\nuse{addresses.txt|;}\r\n"
                                                         ";text;zip;={0}\r\n;text;city;={1}\r\n"
                                                         ";text;street;={2}\r\n;submit;x;\r\n" +
                                                         url(page) + "\r\n");

    const auto result = run(script);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QStringList cities;
    for (const auto& request : m_server.requestsFor("POST", "/sent"))
        cities.append(request.value("city"));
    QStringList expected;
    for (int record = 0; record < Records; ++record)
        expected.append(QStringLiteral("City %1").arg(record));
    // If the page's suggestion won over the typed value for record 7, "suggested for 10007" would
    // stand here in place of "City 7". A lost or repeated record would show as well.
    QCOMPARE(cities, expected);
}

void TestScriptRunner::submitLinePressesTheButtonItNames_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("fills");       // a field line fills the form first
    QTest::addColumn<QStringList>("sent"); // the names of the fields that arrived; empty: nothing was sent
    QTest::addColumn<QString>("value");    // what the button sent

    QTest::newRow("do[save]") << QByteArray("do[save]") << false << QStringList{"text", "do[save]"} << "Save";
    QTest::newRow("do[preview]") << QByteArray("do[preview]") << false << QStringList{"text", "do[preview]"}
                                 << "Preview";
    QTest::newRow("do[cancel]") << QByteArray("do[cancel]") << false << QStringList{"text", "do[cancel]"}
                                << "Cancel";
    // An image button sends the click position as two fields, go.x and go.y, and no field called
    // "go". The position is not predictable, so the value is left empty and is not compared.
    QTest::newRow("image button") << QByteArray("go") << false << QStringList{"text", "go.x", "go.y"} << "";
    // No button of that name: the form that the pass filled is sent without any, as before.
    QTest::newRow("a field, not a button") << QByteArray("text") << true << QStringList{"text"} << "t";
    // Here the form was filled first, so it is sent although no button matches, and no button's
    // name may arrive with it.
    QTest::newRow("no such button") << QByteArray("do[delete]") << true << QStringList{"text"} << "";
    // A form that the pass filled nothing of may be another form than the one meant: not sent.
    QTest::newRow("no such button, nothing filled")
        << QByteArray("do[delete]") << false << QStringList{} << "";
}

void TestScriptRunner::submitLinePressesTheButtonItNames()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, fills);
    QFETCH(QStringList, sent);
    QFETCH(QString, value);
    // The field line types the value "t" that the field already has. What the server receives is
    // the same with or without it, so the only difference is whether the run counts the form as
    // filled by the pass.
    const QString script = writeFile("press.qls", url("/buttons") + (fills ? "\r\n;text;text;=t" : "") +
                                                      "\r\n;submit;" + button + ";\r\n");
    const auto result = run(script);
    QCOMPARE(result.outcome, RunOutcome::Completed);
    // A form that is not sent counts as one failed pass, while the run as a whole still completes.
    QCOMPARE(result.errorCount(), sent.isEmpty() ? 1 : 0);
    const auto posts = m_server.requestsFor("POST", "/sent");
    QCOMPARE(posts.size(), sent.isEmpty() ? 0 : 1);
    if (sent.isEmpty()) {
        QCOMPARE(m_observer.failedPasses.first().reason,
                 QStringLiteral("the form to send, with its button \"%1\", is not on the page").arg(button));
        // No request was recorded in this case, so the checks below, which read the first one,
        // cannot be made.
        return;
    }
    QStringList names;
    for (const auto& field : posts.first().fields)
        names.append(field.first);
    QCOMPARE(names, sent);
    if (!value.isEmpty())
        QCOMPARE(posts.first().value(button), value);
}

void TestScriptRunner::formBuiltAfterTheLoadIsFilledAndSent()
{
    // At load time the page has neither the field nor the button, so both lines depend on the run
    // waiting for the form to be built.
    const QString script = writeFile("late.qls", url("/late") + "\r\n;text;name;=Ann\r\n;submit;go;\r\n");
    QElapsedTimer clock;
    clock.start();
    const auto result = run(script);
    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(result.errorCount(), 0);
    const auto posts = m_server.requestsFor("POST", "/sent");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().fields, (Fields{{"name", "Ann"}, {"go", "Go"}}));
    // The stopwatch starts before the page loads and the page's timer takes 1000 ms from there, so
    // a shorter time would mean that the form was not the one built late.
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestScriptRunner::lastStepsLandBeforeTheRunEnds_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<int>("limitSeconds");
    QTest::addColumn<QString>("landed"); // the query of the page that must have been asked for
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    // The limit of 30 s is far above the 3000 ms allowed, so the row also fails if the run merely
    // waits out the limit after the last line.
    QTest::newRow("link") << "/moves" << QByteArray(";href;0;") << 30 << "by=link"
                          << "" << 0 << 3000;
    QTest::newRow("field whose page script moves on")
        << "/moves" << QByteArray(";select-one;s;=b") << 30 << "by=script"
        << "" << 0 << 3000;
    // The opposite case: nothing follows the last line, so /landed must not be asked for and the
    // run must not wait for a page that will not come.
    QTest::newRow("field that moves nothing") << "/moves" << QByteArray(";text;t;=x") << 30 << ""
                                              << "" << 0 << 3000;
    // The page the last link opens never comes: the run ends at the page-wait limit.
    QTest::newRow("link to a page that never comes")
        << "/toNeverByLink" << QByteArray(";href;0;") << 1 << ""
        << "Pass 1, script line 2: the page that the last lines opened did not come within 1 s" << 1000
        << 2500;
}

void TestScriptRunner::lastStepsLandBeforeTheRunEnds()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, lastLine);
    QFETCH(int, limitSeconds);
    QFETCH(QString, landed);
    QFETCH(QString, note);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    m_waiter->setTimeoutSeconds(limitSeconds);
    const QString script = writeFile("last.qls", url(page) + "\r\n" + lastLine + "\r\n");
    QElapsedTimer clock;
    clock.start();
    const auto result = run(script);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result.outcome, RunOutcome::Completed);
    // Asked for before the run returned, not some time after.
    const auto asked = m_server.requestsFor("GET", "/landed");
    // The rows with no query expect no request for /landed at all, and the others exactly one.
    QCOMPARE(asked.size(), landed.isEmpty() ? 0 : 1);
    // mid(3) cuts off "by=", so "by=link" is compared as "link" with the value of the first query
    // field.
    if (!landed.isEmpty())
        QCOMPARE(asked.first().fields.first().second, landed.mid(3));
    QCOMPARE(m_observer.notes, note.isEmpty() ? QStringList() : QStringList{note});
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
}

void TestScriptRunner::startAddressAlone_data()
{
    QTest::addColumn<qint32>("recordCount");
    // The numbers are the stored form of the choice: 0 runs each record and leaves the file alone,
    // a positive number uses up that many, and a negative one runs each record and empties the
    // file.
    QTest::newRow("each record") << 0;
    // Without a data file there is exactly one pass, whatever the caller asked for.
    QTest::newRow("3 consumed") << 3;
    QTest::newRow("each record, emptying") << -1;
}

void TestScriptRunner::startAddressAlone()
{
    QFETCH(qint32, recordCount);
    const QString script = writeFile("alone.qls", url("/form") + "\r\n\r\n");
    const auto result = run(script, RecordChoice::fromCount(recordCount));
    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(m_observer.progress, QStringList{"Executed: 1 / 1"});
    // One request for three passes asked shows that the address was not loaded again, and the page
    // must still stand on it when the run is over.
    QCOMPARE(m_server.countFor("GET", "/form"), 1);
    QCOMPARE(m_page->url(), m_server.url("/form"));
}

void TestScriptRunner::records_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("deleteDataFile");
    QTest::addColumn<qint32>("recordCount"); // as stored: RecordChoice::fromCount()
    QTest::addColumn<QStringList>("sentNames");
    QTest::addColumn<QString>("lastProgress");
    QTest::addColumn<QByteArray>("dataAfter");
    QTest::addColumn<QByteArray>("errorLog");

    // Two value lines use each record, so each has two fields and two separators. The first field
    // is the name by which the test recognises the record at the server.
    const QByteArray three = "a;1;\r\nb;2;\r\nc;3;\r\n";
    QTest::newRow("all records, file unchanged")
        << three << false << 0 << QStringList{"a", "b", "c"} << "Executed: 3 / 3" << three << QByteArray();
    // The two used records are cut from the front. What is left is the third one and an additional
    // empty line, hence the two line ends in a row.
    QTest::newRow("two records used and removed")
        << three << false << 2 << QStringList{"a", "b"} << "Executed: 2 / 2" << QByteArray("c;3;\r\n\r\n")
        << QByteArray();
    // Each record is used once: passes beyond the records would resend the last or send empty ones.
    QTest::newRow("more passes than records") << three << false << 5 << QStringList{"a", "b", "c"}
                                              << "Executed: 3 / 3" << QByteArray() << QByteArray();
    // Emptying by a negative count leaves a single line end in the file, while using up the
    // records by a positive count, as in the rows before and after, leaves no bytes.
    QTest::newRow("negative empties the file") << three << false << -1 << QStringList{"a", "b", "c"}
                                               << "Executed: 3 / 3" << QByteArray("\r\n") << QByteArray();
    // "<missing>" is what readAllOf() gives for a file that is not there, so a deleted file can be
    // told from an empty one.
    QTest::newRow("deleting deletes the file")
        << three << true << 0 << QStringList{"a", "b", "c"} << "Executed: 3 / 3" << QByteArray("<missing>")
        << QByteArray();
    QTest::newRow("one record, three passes asked: sent once")
        << QByteArray("a;1;\n") << false << 3 << QStringList{"a"} << "Executed: 1 / 1" << QByteArray()
        << QByteArray();
    // The last line has no line end yet: it may still be being written, so it is no record and stays
    // last, for its writer to finish.
    QTest::newRow("LF file keeps its line ends")
        << QByteArray("a;1;\nb;2;\nc;3;") << false << 1 << QStringList{"a"} << "Executed: 1 / 1"
        << QByteArray("b;2;\n\nc;3;") << QByteArray();
}

void TestScriptRunner::records()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, deleteDataFile);
    QFETCH(qint32, recordCount);
    QFETCH(QStringList, sentNames);
    QFETCH(QString, lastProgress);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);

    const QString dataPath = writeFile("data.txt", data);
    // A bare file name is found beside the script; the last line leads back to the form.
    const QString script = writeFile("records.qls", url("/form") +
                                                        "\r\n"
                                                        "use{data.txt|;}\r\n"
                                                        ";text;name;={0}\r\n"
                                                        ";text;pw;={1}\r\n"
                                                        ";submit;x;\r\n" +
                                                        url("/form") + "\r\n");
    const auto result = run(script, RecordChoice::fromCount(recordCount), deleteDataFile);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    // The names are gathered in order of arrival, so the comparison finds records sent twice, left
    // out or in the wrong order.
    QStringList sent;
    for (const auto& request : m_server.requestsFor("POST", "/sent"))
        sent.append(request.value("name"));
    QCOMPARE(sent, sentNames);
    QCOMPARE(m_observer.progress.last(), lastProgress);
    QCOMPARE(readAllOf(dataPath), dataAfter);
    // The log takes one line per record that failed, so its line ends give the expected error
    // count. The rows here expect no log, which makes it 0 and the file absent.
    const int errors = int(errorLog.count("\r\n"));
    QCOMPARE(result.errorCount(), errors);
    QCOMPARE(m_observer.errorLabels.last(), QStringLiteral("Error: %1").arg(errors));
    QCOMPARE(readAllOf(m_programDir->filePath("error.txt")),
             errorLog.isEmpty() ? QByteArray("<missing>") : errorLog);
}

void TestScriptRunner::malformedRecordIsRefusedAndLogged()
{
    // Three value lines (the literal counts too), so a well-formed record has three separators.
    const QString dataPath = writeFile("data.csv", "a;1;;\r\nb\xe4"
                                                   "d;x;\r\nc;3;;\r\n");
    // The data file is named by its full path here, not by a bare name. The second record has two
    // separators where three are needed and holds a byte that is not UTF-8. The literals are split
    // after \xe4 because a following "d" would otherwise be read as part of the hex number.
    const QString script = writeFile("refuse.qls", url("/form") +
                                                       "\r\n"
                                                       "use{" +
                                                       dataPath.toUtf8() +
                                                       "|;}\r\n"
                                                       ";textarea;note;=literal\r\n"
                                                       ";text;name;={0}\r\n"
                                                       ";text;pw;={1}\r\n"
                                                       ";submit;x;\r\n" +
                                                       url("/form") + "\r\n");
    const auto result = run(script);

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(result.errorCount(), 1);
    // The count is announced once as 0 at the start and again when it changes, so one refused
    // record gives exactly two labels.
    QCOMPARE(m_observer.errorLabels, (QStringList{"Error: 0", "Error: 1"}));
    QStringList sent;
    for (const auto& request : m_server.requestsFor("POST", "/sent"))
        sent.append(request.value("name"));
    // The bad record is refused before its form is sent, and the records on both sides of it go
    // through.
    QCOMPARE(sent, (QStringList{"a", "c"}));
    // The refused record goes to the log byte for byte, in its own encoding.
    QCOMPARE(readAllOf(m_programDir->filePath("error.txt")), QByteArray("b\xe4"
                                                                        "d;x;\r\n"));
}

void TestScriptRunner::replacementsQuotesAndHostileValues()
{
    QFile replace(m_programDir->filePath("replace.txt"));
    QVERIFY(replace.open(QIODevice::WriteOnly));
    // Two keys that differ only in case. "YES" becomes 1, which shows both that case is ignored
    // and that the first matching line decides.
    replace.write("Yes;1\r\nyes;2\r\n");
    // Closing writes the buffer to disk, so the run can read the replacements.
    replace.close();

    // Holds characters with a meaning inside script source: a quote, a backslash, a closing script
    // tag, a backslash followed by n, and a template expression, then UTF-8 characters of two,
    // three and four bytes. A value pasted into page script without escaping would break or arrive
    // changed.
    const QByteArray hostile = "'\\</script>\\n${x}\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"; // ü € emoji
    const QString script = writeFile("values.qls", url("/form") +
                                                       "\n"
                                                       ";text;name;=YES\n"
                                                       ";text;pw;=\"" +
                                                       hostile +
                                                       "\"\n"
                                                       ";textarea;note;=yes;no\n"
                                                       ";submit;x;\n");
    run(script);
    const auto sent = m_server.requestsFor("POST", "/sent");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("name"), QStringLiteral("1"));
    QCOMPARE(sent.first().value("pw"), QString::fromUtf8(hostile));
    QCOMPARE(sent.first().value("note"), QStringLiteral("yes;no")); // the whole value must match a key
}

void TestScriptRunner::missingScript()
{
    // The path is made up but no file is written, so the run has to report it missing.
    const QString path = m_dir->filePath("nothere.qls");
    const auto result = run(path);
    QCOMPARE(result.outcome, RunOutcome::EndedEarly);
    QCOMPARE(m_observer.messages,
             (QList<QPair<QString, QString>>{{"", "Script file '" + path + "' don't exists!"}}));
    // The error count is announced even when the run ends before its first pass, and a missing
    // script does not raise it.
    QCOMPARE(m_observer.errorLabels, QStringList{"Error: 0"});
    QVERIFY(m_observer.progress.isEmpty());
    QVERIFY(m_server.requests().isEmpty());
}

void TestScriptRunner::firstLineNotAnAddress_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("empty file") << QByteArray();
    // Blank lines do not count as a first line, so this file is treated like the empty one.
    QTest::newRow("only empty lines") << QByteArray("\r\n\r\n");
    // The address must begin exactly with the lower-case scheme. The next row shows that a leading
    // blank is not trimmed, and the last one that an address inside a field value does not help.
    QTest::newRow("upper case") << QByteArray("HTTP://127.0.0.1/\r\n");
    QTest::newRow("leading blank") << QByteArray(" http://127.0.0.1/\r\n");
    QTest::newRow("other scheme") << QByteArray("ftp://127.0.0.1/\r\n");
    QTest::newRow("field line first") << QByteArray(";text;q;=http://127.0.0.1/\r\n");
}

void TestScriptRunner::firstLineNotAnAddress()
{
    QFETCH(QByteArray, script);
    const auto result = run(writeFile("first.qls", script));
    QCOMPARE(result.outcome, RunOutcome::EndedEarly);
    QCOMPARE(m_observer.messages, (QList<QPair<QString, QString>>{
                                      {"Script Error", "The first line of the script must be the URL."}}));
    // The first line is checked before anything is loaded, so even the row with an otherwise
    // usable address causes no request.
    QVERIFY(m_server.requests().isEmpty());
}

void TestScriptRunner::missingDataFileEndsTheRunSilently()
{
    const QString script =
        writeFile("nodata.qls", url("/form") + "\r\nuse{absent.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n");
    // The start page is opened before the data file is read, which is why one GET arrives although
    // the run ends without a message and without a pass.
    const auto result = run(script);
    QCOMPARE(result.outcome, RunOutcome::EndedEarly);
    QVERIFY(m_observer.messages.isEmpty());
    QVERIFY(m_observer.progress.isEmpty());
    QCOMPARE(m_server.countFor("GET", "/form"), 1); // the start page was opened
    QCOMPARE(m_server.countFor("POST", "/sent"), 0);
}

void TestScriptRunner::pageThatNeverCompletesDoesNotHangTheRun_data()
{
    QTest::addColumn<QByteArray>("script"); // %1 stands for the server's address
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<QString>("note"); // what the run said: of the whole run, or why its pass failed

    // When the start page fails, no record could be tried, so the run gives up. In the other two
    // rows the page belongs to a pass, which fails alone while the run completes.
    QTest::newRow("start page")
        << QByteArray("%1/never\r\n;text;name;=x\r\n;submit;x;\r\n") << RunOutcome::GaveUp
        << "The start page could not be loaded, so nothing was sent: the page did not come "
           "within 2 s: %1/never";
    QTest::newRow("address line") << QByteArray("%1/form\r\n%1/never\r\n;text;name;=x\r\n;submit;x;\r\n")
                                  << RunOutcome::Completed << "the page did not come within 2 s: %1/never";
    QTest::newRow("page after sending") << QByteArray("%1/toNever\r\n;submit;x;\r\n;text;name;=x\r\n")
                                        << RunOutcome::Completed << "no answer to the sending within 2 s";
}

void TestScriptRunner::pageThatNeverCompletesDoesNotHangTheRun()
{
    QFETCH(QByteArray, script);
    QFETCH(RunOutcome, outcome);
    QFETCH(QString, note);

    const QString base = m_server.url("").toString();
    m_waiter->setTimeoutSeconds(2);
    QElapsedTimer clock;
    clock.start();
    // arg() replaces each occurrence of %1, so a script that names the server twice gets the
    // address in both places.
    const auto result = run(writeFile("stall.qls", QString::fromUtf8(script).arg(base).toUtf8()));
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result.outcome, outcome);
    // Given up at the limit, not before and not much after: the page costs its 2 s and the rest is quick.
    QVERIFY2(elapsed >= 2000 && elapsed <= 4000, qPrintable(QString::number(elapsed)));
    // The expected text is in the run's log when the start page failed, and in the failed pass's
    // report otherwise. Joining the two lets one expected note cover both, and also shows that it
    // was said once.
    QStringList said = m_observer.notes;
    for (const PassReport& pass : std::as_const(m_observer.failedPasses)) {
        QCOMPARE(pass.scriptLine, 2);
        said.append(pass.reason);
    }
    QCOMPARE(said, QStringList{note.arg(base)});
    // A page of a pass is one record's trouble; the start page is the whole run's.
    QCOMPARE(m_observer.failures,
             outcome == RunOutcome::GaveUp ? QStringList{note.arg(base)} : QStringList{});
    // The start page's failure belongs to no record, so it ends the run without raising the error
    // count.
    QCOMPARE(result.errorCount(), outcome == RunOutcome::Completed ? 1 : 0);
    QCOMPARE(m_server.countFor("POST", "/sent"), 0); // the pass ended there
}

void TestScriptRunner::passesThatDidNotGoThrough_data()
{
    QTest::addColumn<QString>("page");    // the start page, which the last line returns to
    QTest::addColumn<QByteArray>("send"); // the submit line
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<QString>("sentTo");      // where the records' data arrived, in order
    QTest::addColumn<QStringList>("arrived"); // the names that arrived there
    QTest::addColumn<QByteArray>("dataAfter");
    QTest::addColumn<QByteArray>("errorLog");
    QTest::addColumn<QString>("reason"); // of the first pass that did not go through

    // The first three of the four records, as the error log must hold them once three passes in a
    // row have failed.
    const QByteArray abc = "a;\r\nb;\r\nc;\r\n";
    // Three in a row did not go through: the run stops, the fourth record was never tried.
    QTest::newRow("form to send missing")
        << "/form" << QByteArray("7;submit;x;") << RunOutcome::GaveUp << "/sent" << QStringList{}
        << QByteArray("d;\r\n\r\n") << abc << "the form to send, with its button \"x\", is not on the page";
    // The submission is cancelled on the page, so no request arrives and the data file and the log
    // must look the same as in the row above.
    QTest::newRow("page cancels the sending")
        << "/cancels" << QByteArray(";submit;x;") << RunOutcome::GaveUp << "/sent" << QStringList{}
        << QByteArray("d;\r\n\r\n") << abc << "the form sent nothing (the page's own script held it back)";
    // The names did reach the server, yet the passes count as failed because the answer was an
    // error. Arrival and success are therefore expected separately.
    QTest::newRow("answer is an error")
        << "/toBroken" << QByteArray(";submit;x;") << RunOutcome::GaveUp << "/broken"
        << QStringList{"a", "b", "c"} << QByteArray("d;\r\n\r\n") << abc
        << "the page after sending could not be loaded: %1/broken: HTTP 500";
    // Answered after the limit: each record went out once, with its own values, and none into the page
    // that came too late.
    QTest::newRow("answer comes too late")
        << "/toLate" << QByteArray(";submit;x;") << RunOutcome::GaveUp << "/late"
        << QStringList{"a", "b", "c"} << QByteArray("d;\r\n\r\n") << abc
        << "no answer to the sending within 1 s";
    // All four records arrive at /api and no page load follows. The run must take the page's own
    // request as the sending, so nothing is logged and the data file is used up.
    QTest::newRow("sent by the page's own request")
        << "/fetches" << QByteArray(";submit;x;") << RunOutcome::Completed << "/api"
        << QStringList{"a", "b", "c", "d"} << QByteArray("\r\n") << QByteArray() << "";
}

void TestScriptRunner::passesThatDidNotGoThrough()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, send);
    QFETCH(RunOutcome, outcome);
    QFETCH(QString, sentTo);
    QFETCH(QStringList, arrived);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);
    QFETCH(QString, reason);

    // 1 s lies below the 1.5 s delay of /late and above the 200 ms of /api, which decides whether
    // those two rows fail or complete.
    m_waiter->setTimeoutSeconds(1);
    const QString dataPath = writeFile("data.txt", "a;\r\nb;\r\nc;\r\nd;\r\n");
    const QString script = writeFile("fails.qls", url(page) + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n" +
                                                      send + "\r\n" + url(page) + "\r\n");
    // The emptying choice also takes failed records out of the data file. They move to error.txt,
    // and the record that was not tried stays, so none is lost between the two files.
    const auto result = run(script, RecordChoice::eachRecordEmptying());

    QCOMPARE(result.outcome, outcome);
    QStringList names;
    for (const auto& request : m_server.requestsFor("POST", sentTo))
        names.append(request.value("name"));
    QCOMPARE(names, arrived);
    QCOMPARE(readAllOf(dataPath), dataAfter);
    QCOMPARE(readAllOf(m_programDir->filePath("error.txt")),
             errorLog.isEmpty() ? QByteArray("<missing>") : errorLog);
    const int failed = int(errorLog.count("\r\n"));
    QCOMPARE(result.errorCount(), failed);
    QCOMPARE(m_observer.errorLabels.last(), QStringLiteral("Error: %1").arg(failed));
    QVERIFY(!result.fault);
    if (failed > 0) {
        const PassReport& first = m_observer.failedPasses.first();
        QCOMPARE((QList<qsizetype>{first.pass, first.dataLine, first.scriptLine}),
                 (QList<qsizetype>{1, 1, 4}));
        QCOMPARE(first.outcome, PassOutcome::NotThrough);
        // Only the row with a server address in its reason has a %1 to fill.
        QCOMPARE(first.reason, reason.arg(url("")));
        // Whether the record may be at the server: its form left the browser exactly when it arrived.
        QCOMPARE(first.formLeft, !arrived.isEmpty());
        QCOMPARE(m_observer.failedPasses.size(), failed);
        // The three failed passes are reported one by one through passEnded(); the run's log gets
        // a single line, for the stop after three in a row, and that line is also the only failure
        // of the run.
        QCOMPARE(m_observer.notes.size(), 1);
        QVERIFY(m_observer.notes.last().startsWith("3 records in a row did not go through"));
        QCOMPARE(m_observer.failures, QStringList{m_observer.notes.last()});
    }
}

void TestScriptRunner::stopEndsTheRunAndKeepsTheDataFile()
{
    const QByteArray data = "a;\r\nb;\r\n";
    const QString dataPath = writeFile("data.txt", data);
    const QString script = writeFile("stop.qls", url("/form") + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n" +
                                                     url("/never") + "\r\n");
    // The runner is the context object, so the connection ends when cleanup() destroys it. The
    // stop comes while the run waits for /never, a wait that would otherwise last until the limit.
    connect(&m_server, &TestHttpServer::requestReceived, m_runner.get(),
            [this](const RecordedRequest& request) {
                if (request.path == QLatin1String("/never"))
                    m_runner->requestStop();
            });
    const auto result = run(script, RecordChoice::consuming(1));
    QCOMPARE(result.outcome, RunOutcome::Stopped);
    // The pass that was stopped has already been counted in the progress, so progress does not say
    // that a record is finished.
    QCOMPARE(m_observer.progress, QStringList{"Executed: 1 / 1"});
    // One record was to be used up, but its pass was stopped before any form was sent, so the file
    // must stay byte for byte the same.
    QCOMPARE(readAllOf(dataPath), data);
    QVERIFY(!m_runner->isRunning());
}

void TestScriptRunner::stopFollowsASentFormToItsPage()
{
    const QString dataPath = writeFile("data.txt", "a;\r\nb;\r\nc;\r\n");
    const QString script = writeFile("stop.qls", url("/form") +
                                                     "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n"
                                                     ";submit;x;\r\n" +
                                                     url("/form") + "\r\n");
    // Asked for while the second record's form is on its way: that record counts as sent.
    connect(&m_server, &TestHttpServer::requestReceived, m_runner.get(),
            [this](const RecordedRequest& request) {
                // The comparison with 2 works because the request is already recorded when the
                // signal comes; the second POST itself asks for the stop.
                if (request.method == "POST" && m_server.countFor("POST", "/sent") == 2)
                    m_runner->requestStop();
            });
    const auto result = run(script, RecordChoice::eachRecordEmptying());
    QCOMPARE(result.outcome, RunOutcome::Stopped);
    QCOMPARE(m_server.countFor("POST", "/sent"), 2);
    // Records a and b were sent and are removed, and c stays for a later run. If b were kept, the
    // next run would send it a second time.
    QCOMPARE(readAllOf(dataPath), QByteArray("c;\r\n\r\n"));
    QCOMPARE(result.errorCount(), 0);
}

void TestScriptRunner::stopAskedJustBeforeAWaitIsHonoured()
{
    // The page's own script reaches the server while the field is being set, and the stop comes then:
    // the next line's wait must not begin as if nothing had been asked.
    m_server.setPage("/pings", R"(<!doctype html><form><input name="name" oninput="
        var x = new XMLHttpRequest(); x.open('GET', '/ping', false); x.send();"></form>)");
    // With a limit of 30 s, an end within 10 s can only come from the stop and not from the wait
    // running out.
    m_waiter->setTimeoutSeconds(30);
    const QString script =
        writeFile("ping.qls", url("/pings") + "\r\n;text;name;=x\r\n" + url("/never") + "\r\n");
    // The page's request is synchronous, so its script stands still inside the input event until
    // the server has answered. The stop therefore arrives while the text line is still being
    // carried out, before the address line begins its wait.
    connect(&m_server, &TestHttpServer::requestReceived, m_runner.get(),
            [this](const RecordedRequest& request) {
                if (request.path == QLatin1String("/ping"))
                    m_runner->requestStop();
            });
    QElapsedTimer clock;
    clock.start();
    const auto result = run(script);
    QCOMPARE(result.outcome, RunOutcome::Stopped);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_server.countFor("GET", "/ping"), 1);
    // The line after the stop must not even begin, so its page is not asked for.
    QCOMPARE(m_server.countFor("GET", "/never"), 0);
}

void TestScriptRunner::secondRunDuringARunIsRefused()
{
    const QString script = writeFile("busy.qls", url("/never") + "\r\n");
    // Starts as true so that the test also fails if the request never arrives and the handler does
    // not run.
    bool secondStarted = true;
    connect(&m_server, &TestHttpServer::requestReceived, m_runner.get(), [&](const RecordedRequest&) {
        // Called while the first run waits for its page, so the refusal has to come from the
        // return value at once. The stop that follows ends the first run, whose page does not
        // come.
        secondStarted = m_runner->start(RunRequest{script});
        m_runner->requestStop();
    });
    const auto first = run(script);
    QVERIFY(!secondStarted);
    QCOMPARE(first.outcome, RunOutcome::Stopped);
    // A second run that had started after all would show up as another request for the same page.
    QCOMPARE(m_server.countFor("GET", "/never"), 1);
}

void TestScriptRunner::runsOnTwoPagesOverlap()
{
    // A run waits for its page by reacting to it, not inside a loop of its own: a second run on
    // another page of the same thread goes on meanwhile, and ends first when its site is quicker.
    auto page = WebEngineBrowser::createOffscreenPage();
    // The second runner needs a browser and a waiter of its own, because a page can show one site
    // at a time. The locals are declared in the order of dependence, so the runner is destroyed
    // first and the page last.
    WebEngineBrowser browser(page.get());
    PageWaiter waiter(browser);
    RunEnvironment environment{m_programDir->path(), m_programDir->filePath(QStringLiteral("user"))};
    ScriptRunner quick(browser, waiter, environment, m_clock);
    // The answer to this form is delayed by 1.5 s, so this run is still waiting while the other
    // loads, fills and sends.
    const QString slowScript =
        writeFile("slow.qls", url("/toLate") + "\r\n;text;name;=slow\r\n;submit;x;\r\n");
    const QString quickScript =
        writeFile("quick.qls", url("/form") + "\r\n;text;name;=quick\r\n;submit;x;\r\n");

    QStringList ended;
    QList<RunResult> results;
    for (ScriptRunner* runner : {m_runner.get(), &quick}) {
        // The runner is captured by value because the loop variable is gone when the signal comes;
        // the two lists are captured by reference and outlive the wait below.
        connect(runner, &ScriptRunner::runEnded, this, [&, runner](const RunResult& result) {
            ended.append(runner == &quick ? QStringLiteral("quick") : QStringLiteral("slow"));
            results.append(result);
        });
    }
    // start() returns as soon as the run is under way, which is what lets the second runner be
    // started from the same thread.
    QVERIFY(m_runner->start(RunRequest{slowScript}));
    QVERIFY(m_runner->isRunning());
    QVERIFY(!m_runner->start(RunRequest{slowScript})); // one run per runner at a time
    QVERIFY(quick.start(RunRequest{quickScript}));
    // Keeps the event loop turning until both runs have ended, since neither makes progress
    // without it, and gives up after 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 30000);

    // The slow run was started first, so this order is possible only if the quick one went on
    // during the other's wait.
    QCOMPARE(ended, (QStringList{"quick", "slow"}));
    for (const RunResult& result : results) {
        QCOMPARE(result.outcome, RunOutcome::Completed);
        QCOMPARE(result.sent, 1);
    }
    QVERIFY(m_server.requestsFor("POST", "/late").first().fields.contains({"name", "slow"}));
    QVERIFY(m_server.requestsFor("POST", "/sent").first().fields.contains({"name", "quick"}));
}

void TestScriptRunner::reportTimesComeFromTheClock()
{
    // The journal's times are the clock's that the runner was given, for the run and for a failed pass.
    const QDateTime now(QDate(2031, 5, 6), QTime(7, 8, 9));
    // The fixed time lies outside the real present, so a time taken from the system clock would
    // not match. init() does not reset the clock, so later tests keep this time.
    m_clock.set(now);
    // The pass has to fail, because the observer keeps the reports of failed passes only. It does
    // so here because no button has that name and nothing was filled.
    const QString script = writeFile("clock.qls", url("/buttons") + "\r\n;submit;do[delete];\r\n");
    QCOMPARE(run(script).errorCount(), 1);
    QCOMPARE(m_observer.failedPasses.size(), 1);
    QCOMPARE(m_observer.failedPasses.first().start, now);
    QCOMPARE(m_observer.runs.size(), 1);
    QCOMPARE(m_observer.runs.first().start, now);
    // Start and end are equal since nothing moves the clock during the run.
    QCOMPARE(m_observer.runs.first().end, now);
}

// Written out because QTEST_MAIN would create the application first and leave no place for the
// engine's preparation, which comes before the QGuiApplication here.
int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    // Created after the application and so destroyed before it, which takes the browser page away
    // while the application still exists.
    TestScriptRunner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScriptRunner.moc"
