// Waiting for forms, fields and links that a page builds late, on the real engine: how long a step
// waits on a page still being built (also one that waits for its request or its timer), on one that is
// done, and on one that never stops changing; and that the page cannot tell that it is watched.

#include "execution/page/ActAndWait.h"
#include "execution/page/ElementWait.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "support/PageEvaluation.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs steps through ElementWait against small pages from a local test server, checking both what
// each step returned and how long it took. The server, an offscreen page and its browser are set
// up once and shared, so a test that needs a document first loads a fresh one and starts when that
// load is reported complete. The timed test takes its page, preparation, step, limit and allowed
// span from a table. The others check that a page's timers, frames and requests still look and act
// native, and which texts make a limit.
const QByteArray StaticPage = R"(<!DOCTYPE html><form><input name="here"></form>)";

// Its clock changes the page every 100 ms, for ever.
const QByteArray ChangingPage = R"(<!DOCTYPE html><form><input name="here"></form><p id="clock"></p>
<script>setInterval(function () { clock.textContent = Date.now(); }, 100);</script>)";

// Shows that it is loading, then builds its form and link a second after its load, as pages do that
// fetch what they show.
const QByteArray LatePage = R"(<!DOCTYPE html><p id="state">Loading</p><script>
var dots = setInterval(function () { state.textContent += '.'; }, 100);
setTimeout(function () {
  clearInterval(dots);
  state.textContent = 'Ready';
  document.body.insertAdjacentHTML('beforeend', '<form><input name="late"></form><a href="/static">on</a>');
}, 1000);
</script>)";

// Asks its server for its field, which answers after 1.5 s, and shows nothing meanwhile.
const QByteArray FetchingPage = R"(<!DOCTYPE html><script>
fetch('/field').then(function (r) { return r.text(); }).then(function (name) {
  document.body.insertAdjacentHTML('beforeend', '<form><input name="' + name + '"></form>');
});
</script>)";

// Builds its form by a timer a second after its load, with no other change.
const QByteArray TimerPage = R"(<!DOCTYPE html><script>
setTimeout(function () { document.body.insertAdjacentHTML('beforeend', '<form><input name="late"></form>'); },
           1000);
</script>)";

// Asks its server every 500 ms whether there is news; there never is, and nothing on it changes.
const QByteArray PollingPage = R"(<!DOCTYPE html><form><input name="here"></form><script>
setInterval(function () { fetch('/news'); }, 500);
</script>)";

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data. The helper and the members stand outside the slots section, so
// they are not run as tests.
class TestElementWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void waitsWhileThePageChanges_data();
    void waitsWhileThePageChanges();
    void theWatchIsInvisibleToThePage();
    void limitsFromText_data();
    void limitsFromText();

private:
    bool open(const QString& path);

    TestHttpServer m_server;
    std::unique_ptr<AnsweringPage> m_page;
    // Built on the raw pointer to m_page. Members are destroyed in reverse order, so the browser
    // goes before the page it points to; keep it declared after the page.
    std::unique_ptr<WebEngineBrowser> m_browser;
};

// Qt Test calls this once before the first test and skips the tests if a check in it fails, so no
// row runs against a server that is not listening.
void TestElementWait::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/static", StaticPage);
    m_server.setPage("/changing", ChangingPage);
    m_server.setPage("/late", LatePage);
    m_server.setPage("/fetching", FetchingPage);
    // The body of this answer becomes the name of the input that FetchingPage adds, so it must
    // match the element "fetched" in the row for that page.
    m_server.setPage("/field", "fetched", "text/plain");
    // Longer than the half second after which a still page counts as done, so a step that looked
    // at changes alone would give up before the field arrives.
    m_server.setDelay("/field", 1500);
    m_server.setPage("/timer", TimerPage);
    m_server.setPage("/polling", PollingPage);
    m_server.setPage("/news", "{}", "application/json");
    m_page = WebEngineBrowser::createOffscreenPage();
    m_browser = std::make_unique<WebEngineBrowser>(m_page.get());
}

bool TestElementWait::open(const QString& path)
{
    // The spy is connected before navigate() starts the load, so the signal cannot slip by in
    // between. A refused navigation returns false without waiting; otherwise wait() gives up after
    // its default of five seconds.
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    return m_browser->navigate(m_server.url(path).toString()) && completed.wait();
}

void TestElementWait::waitsWhileThePageChanges_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("before"); // what happens between the load and the step
    QTest::addColumn<QString>("step");   // setValue on an element, or clickLink
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    QTest::newRow("there: at once") << "/static"
                                    << ""
                                    << "setValue"
                                    << "here" << 5000 << true << 0 << 300;
    // The limit is 5000 ms, yet the miss must be reported within 1000: the wait ends when the page
    // has been still for about half a second, counted from the paragraph just added.
    QTest::newRow("missing, page just changed: half a second") << "/static"
                                                               << "change"
                                                               << "setValue"
                                                               << "nosuch" << 5000 << false << 400 << 1000;
    // The preparation has already waited for stillness with the same ElementWait, so the timed
    // second miss has nothing left to wait for.
    QTest::newRow("missing, page settled: at once") << "/static"
                                                    << "settle"
                                                    << "setValue"
                                                    << "nosuch" << 5000 << false << 0 << 150;
    // A change every 100 ms keeps the page from being still for half a second, so the limit of
    // 1500 ms ends the wait. The lower bound equals the limit: giving up earlier fails the row.
    QTest::newRow("missing, page never still: the limit") << "/changing"
                                                          << ""
                                                          << "setValue"
                                                          << "nosuch" << 1500 << false << 1500 << 2200;
    // On this page any positive limit would be used up in full, so an end within 150 ms shows that
    // a limit of 0 turns waiting off.
    QTest::newRow("waiting off") << "/changing"
                                 << ""
                                 << "setValue"
                                 << "nosuch" << 0 << false << 0 << 150;
    // The input exists but is no list to select from. Waiting would last the full 5000 ms on this
    // page, so a quick false shows that a refusal is not retried like a missing element.
    QTest::newRow("refused, not missing: at once") << "/changing"
                                                   << ""
                                                   << "selectOne"
                                                   << "here" << 5000 << false << 0 << 150;
    // The page's timer starts while the document is still loading and the clock after the load, so
    // the measured wait can be a little under 1000 ms; hence the lower bound of 900.
    QTest::newRow("field built a second after the load") << "/late"
                                                         << ""
                                                         << "setValue"
                                                         << "late" << 5000 << true << 900 << 1800;
    QTest::newRow("field built from a request answered after 1.5 s")
        << "/fetching"
        << ""
        << "setValue"
        << "fetched" << 5000 << true << 1300 << 3000;
    // Nothing changes for a second, twice the still period, so the step succeeds only if a pending
    // timer counts as the page still being built.
    QTest::newRow("form added by a timer a second after the load") << "/timer"
                                                                   << ""
                                                                   << "setValue"
                                                                   << "late" << 5000 << true << 800 << 2000;
    // Here the requests alone keep the wait going: the document stays the same, yet the step must
    // hold out for the whole 1500 ms.
    QTest::newRow("missing, page polls every 500 ms: the limit") << "/polling"
                                                                 << ""
                                                                 << "setValue"
                                                                 << "nosuch" << 1500 << false << 1500 << 2500;
    QTest::newRow("missing, static page just loaded: half a second at most")
        << "/static"
        << ""
        << "setValue"
        << "nosuch" << 5000 << false << 0 << 1000;
    // The step takes the link by position, so the element column stays empty and is not read.
    QTest::newRow("link built a second after the load") << "/late"
                                                        << ""
                                                        << "clickLink"
                                                        << "" << 5000 << true << 900 << 1800;
}

void TestElementWait::waitsWhileThePageChanges()
{
    QFETCH(QString, page);
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QString, element);
    QFETCH(int, limitMs);
    QFETCH(bool, done);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    // A new wait for each row, so neither the limit nor what was learned about the page carries
    // over from the row before.
    ElementWait wait(*m_browser);
    wait.setLimitMs(limitMs);
    const FormKey form = FormKey::atPosition(0);
    // The whole attempt is handed over as a callable, so that run() can make it again once the
    // page has changed. A step name other than the two tested here falls through to setValue.
    const auto act = [&] {
        if (step == "clickLink")
            return actAndWait(*m_browser, PageAction::clickLink(0));
        if (step == "selectOne")
            return actAndWait(*m_browser, PageAction::selectOne(form, element, "x", std::nullopt));
        return actAndWait(*m_browser, PageAction::setValue(form, element, "x"));
    };
    QVERIFY(open(page));
    if (before == "change")
        evaluateInPage(*m_page, "document.body.appendChild(document.createElement('p')); true");
    else if (before == "settle")
        wait.run(act); // a first miss waits until the page is still

    // Started after the load and the preparation, so the first miss of a "settle" row is not
    // counted in the time.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(wait.run(act), done);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
}

void TestElementWait::theWatchIsInvisibleToThePage()
{
    QVERIFY(open("/static"));
    // What a page can ask about the functions it uses: they look and act as the engine's own.
    const QString looks = R"(JSON.stringify([setTimeout, setInterval, clearTimeout, clearInterval, fetch,
        XMLHttpRequest.prototype.send, requestAnimationFrame, cancelAnimationFrame,
        Function.prototype.toString].map(function (f) {
      return [f.name, f.length, Function.prototype.toString.call(f), String(f), 'prototype' in f];
    })))";
    // One entry for each function, in the order of the list above: name, parameter count, source
    // text read in two ways, and whether it has a prototype property. An ordinary script function
    // would show its own source and true at the end. The text is compared whole, so it must keep
    // the compact form of JSON.stringify.
    const QString expected =
        R"([["setTimeout",1,"function setTimeout() { [native code] }","function setTimeout() { [native code] }",false],)"
        R"(["setInterval",1,"function setInterval() { [native code] }","function setInterval() { [native code] }",false],)"
        R"(["clearTimeout",0,"function clearTimeout() { [native code] }","function clearTimeout() { [native code] }",false],)"
        R"(["clearInterval",0,"function clearInterval() { [native code] }","function clearInterval() { [native code] }",false],)"
        R"(["fetch",1,"function fetch() { [native code] }","function fetch() { [native code] }",false],)"
        R"(["send",0,"function send() { [native code] }","function send() { [native code] }",false],)"
        R"(["requestAnimationFrame",1,"function requestAnimationFrame() { [native code] }",)"
        R"("function requestAnimationFrame() { [native code] }",false],)"
        R"(["cancelAnimationFrame",1,"function cancelAnimationFrame() { [native code] }",)"
        R"("function cancelAnimationFrame() { [native code] }",false],)"
        R"(["toString",0,"function toString() { [native code] }","function toString() { [native code] }",false]])";
    QCOMPARE(evaluateInPage(*m_page, looks).toString(), expected);
    // They act as before: each timer and frame gets its id, a wrong receiver or callback is refused.
    QCOMPARE(evaluateInPage(*m_page, R"((function () {
        var a = setTimeout(function () {}, 10), b = setInterval(function () {}, 10);
        clearTimeout(a); clearInterval(b);
        var c = requestAnimationFrame(function () {}), d = requestAnimationFrame(function () {});
        cancelAnimationFrame(c);
        var refused = false, frameRefused = false;
        try { setTimeout.call({}, function () {}, 0); } catch (e) { refused = e instanceof TypeError; }
        try { requestAnimationFrame(1); } catch (e) { frameRefused = e instanceof TypeError; }
        return typeof a === 'number' && typeof b === 'number' && a !== b && refused && new XMLHttpRequest().send.length === 0 &&
          typeof c === 'number' && d === c + 1 && frameRefused;
      })())")
                 .toBool(),
             true);
}

// Texts are in seconds and limits in milliseconds, so " 0.25 " gives 250, with the spaces ignored.
// Zero is a valid limit, which is why a refused text is marked by -1 instead.
void TestElementWait::limitsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limitMs"); // -1: not a limit
    QTest::newRow("seconds") << "5" << 5000;
    QTest::newRow("fraction") << " 0.25 " << 250;
    QTest::newRow("zero: off") << "0" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("comma") << "0,5" << -1;
    QTest::newRow("word") << "soon" << -1;
}

void TestElementWait::limitsFromText()
{
    QFETCH(QString, text);
    QFETCH(int, limitMs);
    // An accepted "-1" would come out as -1000, so the marker -1 cannot be mistaken for a negative
    // limit that got through.
    QCOMPARE(ElementWait::limitFromText(text).value_or(-1), limitMs);
}

int main(int argc, char** argv)
{
    // Must stay ahead of the application object, since Qt WebEngine takes part of its setup only
    // before that exists. Writing main() out by hand leaves room for this call.
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    // Created after the application and so destroyed before it, which lets the page and browser it
    // owns go while the application is still there.
    TestElementWait test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ElementWait.moc"
