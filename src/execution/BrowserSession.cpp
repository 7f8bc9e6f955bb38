/*
 * Ties one web page to the browser, waiter and script runner that work on it. RunScript() is
 * refused during a walk, and beginWalk() while a walk or a script is going on. Both kinds of work
 * feed one busy state, whose changes go out as busyChanged. A walk lasts from a successful
 * beginWalk() to endWalk().
 */
#include "execution/BrowserSession.h"

#include "execution/AnsweringPage.h"
#include "execution/PageWaiter.h"
#include "execution/WebEngineBrowser.h"

#include <QWebEnginePage>

// Members are initialised in the order the class declares them, which must be page, browser,
// waiter, runner: each is built from what stands before it.
BrowserSession::BrowserSession(std::unique_ptr<AnsweringPage> page, RunEnvironment environment,
                               QObject* parent)
    : QObject(parent), m_page(std::move(page)), m_browser(std::make_unique<WebEngineBrowser>(m_page.get())),
      m_waiter(std::make_unique<PageWaiter>(*m_browser)),
      m_runner(std::make_unique<ScriptRunner>(*m_browser, *m_waiter, std::move(environment)))
{
    connect(m_runner.get(), &ScriptRunner::runningChanged, this, &BrowserSession::updateBusy);
}

BrowserSession::~BrowserSession() = default;

QWebEnginePage* BrowserSession::page() const
{
    return m_page.get();
}

WebEngineBrowser& BrowserSession::browser()
{
    return *m_browser;
}

PageWaiter& BrowserSession::waiter()
{
    return *m_waiter;
}

ScriptRunner& BrowserSession::runner()
{
    return *m_runner;
}

bool BrowserSession::isBusy() const
{
    return m_walking || m_runner->isRunning();
}

ScriptRunner::Result BrowserSession::RunScript(const QString& FileList, qint16 delit, qint32 datasets,
                                               RunStart startedBy)
{
    // A run started from inside the walk's wait (a schedule, a button) would wait for pages of its own
    // in the middle of the walk's wait.
    if (m_walking)
        return {ScriptRunner::Outcome::Busy, 0};
    return m_runner->RunScript(FileList, delit, datasets, startedBy);
}

bool BrowserSession::beginWalk()
{
    if (isBusy())
        return false;
    m_walking = true;
    // A stop asked for during an earlier walk must not count for this one.
    m_walkStopRequested = false;
    updateBusy();
    return true;
}

void BrowserSession::endWalk()
{
    m_walking = false;
    updateBusy();
}

void BrowserSession::requestStop()
{
    m_runner->requestStop();
    if (m_walking)
        m_walkStopRequested = true;
}

void BrowserSession::updateBusy()
{
    const bool busy = isBusy();
    if (busy == m_busy)
        return;
    // Stored before the signal, so that a slot that starts or ends work is compared with the new
    // state.
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}
