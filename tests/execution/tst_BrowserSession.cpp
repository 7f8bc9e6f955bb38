// The browser session: one user of the page at a time, on the real engine offscreen.

#include "execution/page/ActAndWait.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "support/ManualClock.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <utility>

class TestBrowserSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void aWalkHoldsThePage();
    void aRunHoldsThePage();
    void stopReachesTheWalk();
    void runStartedByAQueuedCall();

private:
    QString writeScript() const;

    TestHttpServer m_server;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<BrowserSession> m_session;
};

void TestBrowserSession::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    m_server.setPage("/page", "<!DOCTYPE html><form><input name='q'></form>");
}

void TestBrowserSession::init()
{
    m_session = std::make_unique<BrowserSession>(WebEngineBrowser::createOffscreenPage(),
                                                 RunEnvironment{m_dir.path(), m_dir.path()}, m_clock);
    m_server.clear();
}

QString TestBrowserSession::writeScript() const
{
    const QString path = m_dir.filePath("job.qls");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(m_server.url("/page").toString().toUtf8() + "\r\n;text;q;=x\r\n");
    return path;
}

void TestBrowserSession::aWalkHoldsThePage()
{
    const QString script = writeScript();
    QSignalSpy busy(m_session.get(), &BrowserSession::busyChanged);
    QSignalSpy running(&m_session->runner(), &ScriptRunner::runningChanged);

    QVERIFY(m_session->beginWalk());
    QVERIFY(m_session->isBusy());
    QVERIFY(!m_session->beginWalk());
    // Refused like a second run: it does not even start, and its end is never told.
    bool told = false;
    QVERIFY(!m_session->startRun(RunRequest{script}, [&told](const RunResult&) { told = true; }));
    QCOMPARE(running.count(), 0);
    QCOMPARE(m_server.requests().size(), 0);
    m_session->endWalk();

    QVERIFY(!m_session->isBusy());
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).first().toBool(), true);
    QCOMPARE(busy.at(1).first().toBool(), false);
    QCOMPARE(runToEnd(*m_session, RunRequest{script}).outcome, RunOutcome::Completed);
    QVERIFY(!told);
}

void TestBrowserSession::aRunHoldsThePage()
{
    const QString script = writeScript();
    QSignalSpy busy(m_session.get(), &BrowserSession::busyChanged);
    bool busyDuringRun = false;
    bool walkDuringRun = true;
    connect(&m_server, &TestHttpServer::requestReceived, this, [&] {
        busyDuringRun = m_session->isBusy();
        walkDuringRun = m_session->beginWalk();
    });

    QCOMPARE(runToEnd(*m_session, RunRequest{script}).outcome, RunOutcome::Completed);
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QVERIFY(busyDuringRun);
    QVERIFY(!walkDuringRun);
    QVERIFY(!m_session->isBusy());
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).first().toBool(), false);
}

void TestBrowserSession::stopReachesTheWalk()
{
    m_session->requestStop(); // nothing to stop
    QVERIFY(m_session->beginWalk());
    QVERIFY(!m_session->walkStopRequested());
    m_session->requestStop();
    QVERIFY(m_session->walkStopRequested());
    m_session->endWalk();
    // The next walk starts afresh.
    QVERIFY(m_session->beginWalk());
    QVERIFY(!m_session->walkStopRequested());
    m_session->endWalk();
}

void TestBrowserSession::runStartedByAQueuedCall()
{
    // A run started by a call queued from within the engine's report of a load (a schedule starts its
    // queued runs so once the page is free): what of it waits on the spot waits in a loop nested in the
    // posted event, which the event dispatcher hands no posted events.
    const QString script = writeScript();
    m_session->setPageTimeoutSeconds(5);
    std::optional<RunResult> result;
    bool queued = false;
    connect(m_session->page(), &QWebEnginePage::loadFinished, this, [&] {
        if (std::exchange(queued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [&] {
                m_session->startRun(RunRequest{script},
                                    [&result](const RunResult& ended) { result = ended; });
            },
            Qt::QueuedConnection);
    });
    QVERIFY(m_session->browser().navigate(m_server.url("/page").toString()));

    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    disconnect(m_session->page(), &QWebEnginePage::loadFinished, this, nullptr);
    QCOMPARE(result->outcome, RunOutcome::Completed);
    // The script's field was set on its page: the page sends it.
    QVERIFY(actAndWait(m_session->browser(), PageAction::submitForm(FormKey::atPosition(0), {})));
    QTRY_COMPARE(m_server.requestsFor("GET", "/page").size(), 3);
    QCOMPARE(m_server.requestsFor("GET", "/page").last().value("q"), QStringLiteral("x"));
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestBrowserSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BrowserSession.moc"
