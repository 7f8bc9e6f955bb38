/*
 * Turns the browser's signals and a few timers into one result for whoever is waiting on the page.
 * Signals and timeouts only set flags, and evaluate() then decides from those flags whether the
 * wait is over. A document or submit wait relies on setPageLoading(true) having run before the
 * page was asked to move, since that resets the flags; a started-navigation wait instead uses
 * flags that run from the end of the previous wait. Outcomes go through finish(), which hands the
 * result to the starter's callback.
 */
#include "execution/page/PageWaiter.h"

#include "core/BoundedText.h"
#include "core/Conversions.h"
#include "core/EventPump.h"

#include <QTimer>

#include <optional>

using EventPump::startWakeUp;

PageWaiter::PageWaiter(Browser& browser, QObject* parent) : QObject(parent), m_browser(browser)
{
    connect(&browser, &Browser::documentComplete, this, &PageWaiter::onDocumentComplete);
    connect(&browser, &Browser::navigationStarted, this, [this](quint64 asked) {
        // With 4 navigations asked for at arming, a start that carries 4 is a leftover and is
        // ignored, while 5 counts for this wait.
        if (asked > m_armedAfter)
            m_navigationSinceArmed = true;
        m_begunSinceWaitEnded = true;
        // Reset at each start, so when one navigation follows another, only a document completed
        // after the latest start counts.
        m_completedSinceBegun = false;
        evaluate();
    });
    connect(&browser, &Browser::pageRequestStarted, this, [this] {
        m_requestSinceArmed = true;
        evaluate();
    });
    connect(&m_limit, &TimeLimit::passed, this, [this] {
        if (m_active) {
            m_active->limitPassed = true;
            evaluate();
        }
    });
    connect(&m_grace, &TimeLimit::passed, this, [this] {
        if (m_active) {
            m_active->gracePassed = true;
            evaluate();
        }
    });
    connect(&m_poll, &QTimer::timeout, this, [this] {
        // One question at a time: a tick that falls while the page is still being asked is
        // dropped.
        if (!m_active || m_active->asking)
            return;
        if (m_active->mode == Mode::StartedNavigation)
            evaluateStartedNavigation();
        else if (m_pageLoading && m_active->mode == Mode::Submit && !m_navigationSinceArmed &&
                 m_requestSinceArmed)
            askForAnswer(false);
    });
}

void PageWaiter::setTimeoutSeconds(int seconds)
{
    m_timeoutSeconds = seconds > 0 ? seconds : DefaultTimeoutSeconds;
}

int PageWaiter::timeoutFromText(const QString& text)
{
    const auto seconds = toWholeNumber(text);
    return seconds && *seconds > 0 ? *seconds : DefaultTimeoutSeconds;
}

void PageWaiter::setPageLoading(bool loading)
{
    m_pageLoading = loading;
    m_arrived = PageLoad();
    // Taken at arming, before the page is asked to move, so that the move's own navigation gets a
    // higher number.
    m_armedAfter = m_browser.navigationsAsked();
    m_navigationSinceArmed = false;
    m_requestSinceArmed = false;
}

void PageWaiter::onDocumentComplete()
{
    // First thing, before anything that can fail: the document ends the wait that it belongs to. One
    // whose navigation began before the wait was armed is a page given up on, and a stopped load has
    // no document of its own.
    const PageLoad load = m_browser.lastLoad();
    m_completedSinceBegun = true;
    if (m_pageLoading && m_navigationSinceArmed && load.end != PageLoad::End::Stopped) {
        // Kept for evaluate(), because the document may complete before a wait has been started;
        // that wait then ends as soon as it starts.
        m_arrived = load;
        m_pageLoading = false;
    }
    Q_EMIT documentCompleted();
    evaluate();
}

void PageWaiter::startDocumentWait(std::function<bool()> cancelled, Done done)
{
    startWait(Mode::Document, std::move(cancelled), std::move(done), 0);
}

void PageWaiter::startSubmitWait(std::function<bool()> cancelled, Done done)
{
    startWait(Mode::Submit, std::move(cancelled), std::move(done), SubmitGraceMs);
}

void PageWaiter::startNavigationWait(int graceMs, Done done)
{
    startWait(Mode::StartedNavigation, {}, std::move(done), graceMs);
}

void PageWaiter::startWait(Mode mode, std::function<bool()> cancelled, Done done, int graceMs)
{
    if (m_active) {
        // Two waits on one page would take each other's page.
        done(Wait{End::Cancelled, {}});
        return;
    }
    m_active = Active{mode, std::move(cancelled), std::move(done)};
    if (mode == Mode::StartedNavigation) {
        m_limit.start(std::chrono::seconds(m_timeoutSeconds));
        m_grace.start(std::chrono::milliseconds(graceMs));
        // The engine reports the end of a load before it counts the page as loaded no more.
        startWakeUp(m_poll, std::chrono::milliseconds(AnswerPollMs), true);
        // Can finish at once, calling `done` before startNavigationWait() returns, when a
        // navigation has already begun and completed since the last wait.
        evaluateStartedNavigation();
        return;
    }
    // Neither limit wakes a wait that has nothing to wait for.
    if (m_pageLoading) {
        m_limit.start(std::chrono::seconds(m_timeoutSeconds));
        if (mode == Mode::Submit)
            m_grace.start(std::chrono::milliseconds(graceMs));
    }
    evaluate();
}

void PageWaiter::recheck()
{
    evaluate();
}

void PageWaiter::evaluate()
{
    // A limit that passes during a question is not lost: its flag stays set and is read when the
    // answer calls evaluate() again.
    if (!m_active || m_active->asking)
        return;
    if (m_active->mode == Mode::StartedNavigation) {
        evaluateStartedNavigation();
        return;
    }
    // Tested before cancellation and the limits, so a page that has already come wins over a stop
    // or timeout noticed at the same moment.
    if (!m_pageLoading) {
        if (m_arrived.end == PageLoad::End::Loaded)
            finish(Wait{End::Completed, {}});
        else
            finish(Wait{End::LoadFailed,
                        QStringLiteral("%1: %2").arg(boundedText(m_arrived.url), m_arrived.error)});
        return;
    }
    if (m_active->cancelled && m_active->cancelled()) {
        m_pageLoading = false;
        finish(Wait{End::Cancelled, {}});
        return;
    }
    const bool submit = m_active->mode == Mode::Submit;
    const bool byRequest = submit && !m_navigationSinceArmed && m_requestSinceArmed;
    const bool nothingYet = submit && !m_navigationSinceArmed && !m_requestSinceArmed;
    // The grace time ends only a submit wait that has seen neither a navigation nor a request. If
    // a request began after 500 ms, passing 2000 ms changes nothing and the wait runs on to its
    // full limit.
    if (m_active->limitPassed || (m_active->gracePassed && nothingYet)) {
        // The answer to the page's own request is asked for, not delivered: asked once more.
        if (byRequest)
            askForAnswer(true);
        else
            giveUp();
        return;
    }
    if (byRequest && !m_poll.isActive())
        startWakeUp(m_poll, std::chrono::milliseconds(AnswerPollMs), true);
}

void PageWaiter::askForAnswer(bool atLimit)
{
    m_active->asking = true;
    m_browser.askPageRequestAnswered(this, [this, atLimit](bool answered) {
        if (!m_active)
            return;
        m_active->asking = false;
        // A document may have ended the loading while the question was out; evaluate() then
        // reports that document rather than the answer. If the limit passed meanwhile, evaluate()
        // asks one last time with `atLimit` set.
        if (m_pageLoading && answered) {
            m_pageLoading = false;
            Wait wait{End::Completed, {}};
            wait.pageStayed = true;
            finish(wait);
        } else if (m_pageLoading && atLimit) {
            giveUp();
        } else {
            evaluate();
        }
    });
}

void PageWaiter::giveUp()
{
    const bool nothingYet = m_active->mode == Mode::Submit && !m_navigationSinceArmed && !m_requestSinceArmed;
    if (!nothingYet && (m_active->mode == Mode::Document || m_navigationSinceArmed)) {
        // Given up on: stopped, so that it cannot complete into a later wait's page.
        m_browser.stopLoading();
    }
    m_pageLoading = false;
    finish(Wait{nothingYet ? End::NothingSent : End::TimedOut, {}});
}

void PageWaiter::evaluateStartedNavigation()
{
    // A navigation that has begun must complete, however long ago the grace time passed; without
    // one, the grace time alone decides. While the browser still counts as loading, neither is
    // enough, and the poll looks again.
    if (!m_browser.isLoading() && (m_begunSinceWaitEnded ? m_completedSinceBegun : m_active->gracePassed)) {
        const bool begun = m_begunSinceWaitEnded;
        const PageLoad load = m_browser.lastLoad();
        // Only a failed load is an error here: a stopped one ends this wait as Completed.
        if (!begun || load.end != PageLoad::End::Failed)
            finish(Wait{End::Completed, {}});
        else
            finish(Wait{End::LoadFailed, QStringLiteral("%1: %2").arg(boundedText(load.url), load.error)});
        return;
    }
    if (m_active->limitPassed) {
        m_browser.stopLoading();
        finish(Wait{End::TimedOut, {}});
    }
}

void PageWaiter::finish(Wait wait)
{
    m_limit.stop();
    m_grace.stop();
    m_poll.stop();
    // Whatever began before this wait ends belongs to it.
    m_begunSinceWaitEnded = false;
    // The callback is moved out and the wait cleared before the call, so `done` may start the next
    // wait without being refused. The timers are stopped earlier for the same reason: stopping
    // them afterwards would kill the new wait's limits.
    const Done done = std::move(m_active->done);
    m_active.reset();
    done(wait);
}
