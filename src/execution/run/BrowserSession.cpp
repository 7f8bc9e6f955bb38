/*
 * Ties one page to the browser, waiter, camera and script runner that drive it, and lets one run
 * or walk at a time hold it. startRun() and beginWalk() refuse while isBusy() is true; the
 * runner's runningChanged signal and both ends of a walk lead to updateBusy(), which passes on
 * real changes. Checks, page openings and form sendings share the same browser and waiter without
 * asking isBusy(), so their caller must know that the page is free or its own. A beginWalk() that
 * returned true needs its endWalk(), or the session stays busy.
 */
#include "execution/run/BrowserSession.h"

#include "execution/page/AnsweringPage.h"
#include "execution/page/PageOpening.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/RunPage.h"
#include "execution/page/WebEngineBrowser.h"

#include <QWebEnginePage>

// Members are initialised in declaration order: m_camera calls the maker before m_cameraMaker
// moves it away.
BrowserSession::BrowserSession(std::unique_ptr<AnsweringPage> page, RunEnvironment environment,
                               const Clock& clock, const RunSettings& settings, PageCamera::Maker cameraMaker,
                               QObject* parent)
    : QObject(parent), m_environment(environment), m_page(std::move(page)),
      m_browser(std::make_unique<WebEngineBrowser>(m_page.get())),
      m_waiter(std::make_unique<PageWaiter>(*m_browser)),
      m_camera(cameraMaker ? cameraMaker(*m_page) : nullptr),
      m_runner(std::make_unique<ScriptRunner>(*m_browser, *m_waiter, environment, clock, settings)),
      m_trustedCertificates(settings.trustedCertificates), m_cameraMaker(std::move(cameraMaker))
{
    m_browser->setTrustedCertificates(m_trustedCertificates);
    m_waiter->setTimeoutSeconds(settings.pageTimeoutSeconds);
    m_runner->setPageCamera(m_camera.get());
    setRunPages(settings.pages);
    connect(m_runner.get(), &ScriptRunner::runningChanged, this, &BrowserSession::updateBusy);
}

// Defaulted here, where the types that the header only forward-declares are complete, as deleting
// them through unique_ptr requires.
BrowserSession::~BrowserSession() = default;

QWebEnginePage* BrowserSession::page() const
{
    return m_page.get();
}

Browser& BrowserSession::browser()
{
    return *m_browser;
}

const PageWaiter& BrowserSession::waiter() const
{
    return *m_waiter;
}

void BrowserSession::setRunPages(int pages)
{
    // Made when a run starts, so that they wait as long and trust what this page does by then.
    m_runner->setPages(pages, [this] {
        auto page = std::make_unique<RunPage>(m_trustedCertificates, m_waiter->timeoutSeconds());
        if (m_cameraMaker)
            page->camera = m_cameraMaker(*page->page);
        return page;
    });
}

void BrowserSession::setPageTimeoutSeconds(int seconds)
{
    m_waiter->setTimeoutSeconds(seconds);
}

ScriptCheck::Result BrowserSession::checkScript(const QString& path)
{
    // The check gets an element wait of its own, so the runner's limit is copied to it for equal
    // patience.
    ScriptCheck check(*m_browser, *m_waiter, m_environment);
    check.elementWait().setLimitMs(m_runner->elementWait().limitMs());
    return check.check(path);
}

bool BrowserSession::openPage(const QString& address)
{
    return PageOpening::open(*m_browser, *m_waiter, address).documentCame();
}

FormSending::Sending BrowserSession::sendForm(const FormKey& form, const QString& button)
{
    return FormSending::send(*m_browser, *m_waiter, m_runner->elementWait(), form, button,
                             [this] { return m_walkStopRequested; });
}

ScriptRunner& BrowserSession::runner()
{
    return *m_runner;
}

bool BrowserSession::isBusy() const
{
    return m_walking || m_runner->isRunning();
}

bool BrowserSession::startRun(const RunRequest& request, std::function<void(const RunResult&)> ended)
{
    // A run started during the walk's waits would wait for pages of its own in the middle of them.
    if (isBusy())
        return false;
    // Listened for first: a run that cannot begin ends inside start().
    if (ended)
        connect(
            m_runner.get(), &ScriptRunner::runEnded, this,
            [ended = std::move(ended)](const RunResult& result) { ended(result); }, Qt::SingleShotConnection);
    return m_runner->start(request);
}

bool BrowserSession::beginWalk()
{
    if (isBusy())
        return false;
    m_walking = true;
    // Cleared at the start, not in endWalk(), so that a stop can still be read once the walk is
    // over.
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
    if (m_walking) {
        m_walkStopRequested = true;
        m_waiter->recheck(); // a page wait of the walk ends now, not when the page next reports
    }
}

void BrowserSession::updateBusy()
{
    const bool busy = isBusy();
    if (busy == m_busy)
        return;
    // Stored before the signal, so that a slot which starts a run or walk at once compares against
    // the new state.
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}
