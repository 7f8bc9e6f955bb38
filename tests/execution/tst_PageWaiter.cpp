// Waits for pages on the real engine against the tests' own HTTP server: each wait ends with the page
// of its own navigation, near its limits, and never with a page given up on before it began.

#include "core/EventPump.h"
#include "execution/page/ActAndWait.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/PageWaiterArming.h"
#include "execution/page/WebEngineBrowser.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

namespace {

// Slack for an engine on a busy machine: a wait that ended by its limit ended no later than this after it.
constexpr qint64 kSlackMs = 1500;

QByteArray formPage(const QByteArray& attributes, const QByteArray& script = {})
{
    return "<!DOCTYPE html><form action='/sent' method='post' " + attributes +
           "><input name='a' value='1'><input type='submit' name='submit' value='Go'></form><script>"
           "var f = document.forms[0];" +
           script + "</script>";
}

} // namespace

class TestPageWaiter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void waitEndsWithItsOwnPage_data();
    void waitEndsWithItsOwnPage();
    void lateCompletionOfAPageGivenUpOnEndsNoLaterWait();
    void documentCompletedComesAfterPageLoadingIsCleared();
    void submit_data();
    void submit();
    void stopAskedBeforeTheWaitEndsItAtOnce();

private:
    bool open(const QString& path);
    PageWaiter::Wait waitForDocument(const std::function<bool()>& cancelled = {});
    PageWaiter::Wait waitForSubmit();

    TestHttpServer m_server;
    std::unique_ptr<AnsweringPage> m_page;
    std::unique_ptr<WebEngineBrowser> m_browser;
    std::unique_ptr<PageWaiter> m_waiter;
};

void TestPageWaiter::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/page", "<!DOCTYPE html><p>page</p>");
    m_server.setPage("/slow", "<!DOCTYPE html><p>slow</p>");
    m_server.setDelay("/slow", 700);
    m_server.setFault("/broken", TestHttpServer::Fault::ServerError);
    m_server.setStalled("/stalled");
    m_server.setPage("/plain", formPage(""));
    m_server.setPage("/cancels", formPage("onsubmit='return false'"));
    m_server.setPage("/prevents",
                     formPage("", "f.addEventListener('submit', function (e) { e.preventDefault(); });"));
    m_server.setPage("/fetches",
                     formPage("", "f.addEventListener('submit', function (e) { e.preventDefault();"
                                  "fetch('/api', {method: 'POST', body: new URLSearchParams(new "
                                  "FormData(f))}).then(r => r.text()); });"));
    m_server.setPage(
        "/fetchesNever",
        formPage("", "f.addEventListener('submit', function (e) { e.preventDefault();"
                     "fetch('/stalled', {method: 'POST', body: new URLSearchParams(new FormData(f))}); });"));
    m_server.setPage("/toBroken",
                     "<!DOCTYPE html><form action='/broken' method='post'><input name='a' value='1'>"
                     "<input type='submit' name='submit'></form>");
    m_server.setPage("/api", "{}", "application/json");
    m_server.setDelay("/api", 300);
    m_page = WebEngineBrowser::createOffscreenPage();
    m_browser = std::make_unique<WebEngineBrowser>(m_page.get());
    m_waiter = std::make_unique<PageWaiter>(*m_browser);
}

void TestPageWaiter::init()
{
    m_waiter->setTimeoutSeconds(2);
    QVERIFY(open("/page"));
    m_server.clear();
}

bool TestPageWaiter::open(const QString& path)
{
    PageWaiterArming::arm(*m_waiter);
    return m_browser->navigate(m_server.url(path).toString()) &&
           waitForDocument().end == PageWaiter::End::Completed;
}

PageWaiter::Wait TestPageWaiter::waitForDocument(const std::function<bool()>& cancelled)
{
    return EventPump::await<PageWaiter::Wait>(
        [&](PageWaiter::Done done) { m_waiter->startDocumentWait(cancelled, std::move(done)); });
}

PageWaiter::Wait TestPageWaiter::waitForSubmit()
{
    return EventPump::await<PageWaiter::Wait>(
        [&](PageWaiter::Done done) { m_waiter->startSubmitWait({}, std::move(done)); });
}

void TestPageWaiter::waitEndsWithItsOwnPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<PageWaiter::End>("end");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<qint64>("atLeastMs");

    QTest::newRow("loaded") << "/page" << PageWaiter::End::Completed << "" << qint64(0);
    QTest::newRow("answered late, within the limit")
        << "/slow" << PageWaiter::End::Completed << "" << qint64(700);
    QTest::newRow("error answer") << "/broken" << PageWaiter::End::LoadFailed << "/broken: HTTP 500"
                                  << qint64(0);
    QTest::newRow("never answered: the limit")
        << "/stalled" << PageWaiter::End::TimedOut << "" << qint64(2000);
}

void TestPageWaiter::waitEndsWithItsOwnPage()
{
    QFETCH(QString, path);
    QFETCH(PageWaiter::End, end);
    QFETCH(QString, detail);
    QFETCH(qint64, atLeastMs);

    QElapsedTimer clock;
    clock.start();
    PageWaiterArming::arm(*m_waiter);
    QVERIFY(m_browser->navigate(m_server.url(path).toString()));
    const PageWaiter::Wait wait = waitForDocument();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(wait.end, end);
    QVERIFY2(detail.isEmpty() ? wait.detail.isEmpty() : wait.detail.endsWith(detail),
             qPrintable(wait.detail));
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atLeastMs + kSlackMs, qPrintable(QString::number(elapsed)));
    QVERIFY(!m_waiter->pageLoading());
    if (end == PageWaiter::End::TimedOut) {
        // Given up on and stopped: it cannot complete into a later wait.
        QTRY_COMPARE(m_browser->lastLoad().end, PageLoad::End::Stopped);
    }
}

void TestPageWaiter::lateCompletionOfAPageGivenUpOnEndsNoLaterWait()
{
    // A page started outside any wait (as a clicked link's) completes while the next wait goes on.
    QSignalSpy completed(m_waiter.get(), &PageWaiter::documentCompleted);
    QVERIFY(m_browser->navigate(m_server.url("/slow").toString()));
    PageWaiterArming::arm(*m_waiter);
    QElapsedTimer clock;
    clock.start();
    const PageWaiter::Wait wait = waitForDocument();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(completed.size(), 1); // page inspection still hears of it
    QCOMPARE(wait.end, PageWaiter::End::TimedOut);
    QVERIFY2(elapsed >= 2000 && elapsed <= 2000 + kSlackMs, qPrintable(QString::number(elapsed)));
}

void TestPageWaiter::documentCompletedComesAfterPageLoadingIsCleared()
{
    QList<bool> loadingSeen;
    const QObject listening; // goes with this function, and its connection with it
    connect(m_waiter.get(), &PageWaiter::documentCompleted, &listening,
            [&] { loadingSeen.append(m_waiter->pageLoading()); });
    QVERIFY(open("/page"));
    QCOMPARE(loadingSeen, QList<bool>{false});
}

void TestPageWaiter::submit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<PageWaiter::End>("end");
    QTest::addColumn<qint64>("atLeastMs");
    QTest::addColumn<int>("posted"); // requests that reached the server with the form's data

    QTest::newRow("navigates") << "/plain" << PageWaiter::End::Completed << qint64(0) << 1;
    QTest::newRow("answer page is an error") << "/toBroken" << PageWaiter::End::LoadFailed << qint64(0) << 1;
    // Neither a navigation nor a request within the grace time: not sent, and known at its end.
    QTest::newRow("onsubmit returns false")
        << "/cancels" << PageWaiter::End::NothingSent << qint64(PageWaiter::SubmitGraceMs) << 0;
    QTest::newRow("preventDefault") << "/prevents" << PageWaiter::End::NothingSent
                                    << qint64(PageWaiter::SubmitGraceMs) << 0;
    // Sent by the page's own request: through once it is answered, well before the grace time.
    QTest::newRow("fetch answered late") << "/fetches" << PageWaiter::End::Completed << qint64(300) << 1;
    QTest::newRow("fetch never answered")
        << "/fetchesNever" << PageWaiter::End::TimedOut << qint64(2000) << 1;
}

void TestPageWaiter::submit()
{
    QFETCH(QString, path);
    QFETCH(PageWaiter::End, end);
    QFETCH(qint64, atLeastMs);
    QFETCH(int, posted);

    QVERIFY(open(path));
    m_server.clear();
    // Only the row that runs into the limit may: the others end by the grace time or sooner.
    m_waiter->setTimeoutSeconds(end == PageWaiter::End::TimedOut ? 2 : 10);
    QElapsedTimer clock;
    clock.start();
    PageWaiterArming::arm(*m_waiter);
    QVERIFY(actAndWait(*m_browser, PageAction::submitForm(FormKey::atPosition(0), {})));
    const PageWaiter::Wait wait = waitForSubmit();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(wait.end, end);
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atLeastMs + kSlackMs, qPrintable(QString::number(elapsed)));
    int withData = 0;
    for (const RecordedRequest& request : m_server.requests())
        withData += request.method == "POST" && request.fields.contains({"a", "1"}) ? 1 : 0;
    QCOMPARE(withData, posted);
}

void TestPageWaiter::stopAskedBeforeTheWaitEndsItAtOnce()
{
    // The stop came while the page was being asked for, before the wait began: it must not be lost.
    m_waiter->setTimeoutSeconds(30);
    PageWaiterArming::arm(*m_waiter);
    QVERIFY(m_browser->navigate(m_server.url("/stalled").toString()));
    QElapsedTimer clock;
    clock.start();
    const PageWaiter::Wait wait = waitForDocument([] { return true; });
    QCOMPARE(wait.end, PageWaiter::End::Cancelled);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_waiter->pageLoading());
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestPageWaiter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PageWaiter.moc"
