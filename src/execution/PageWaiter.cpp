#include "execution/PageWaiter.h"

#include "execution/BoundedText.h"
#include "execution/Conversions.h"
#include "execution/EventPump.h"

#include <QScopeGuard>
#include <QTimer>

#include <optional>

using EventPump::startWakeUp;

PageWaiter::PageWaiter(Browser& browser, QObject* parent) : QObject(parent), m_browser(browser)
{
    connect(&browser, &Browser::documentComplete, this, &PageWaiter::onDocumentComplete);
    connect(&browser, &Browser::navigationStarted, this, [this](quint64 asked) {
        if (asked > m_armedAfter)
            m_navigationSinceArmed = true;
        m_begunSinceWaitEnded = true;
        m_completedSinceBegun = false;
    });
    connect(&browser, &Browser::pageRequestStarted, this, [this] { m_requestSinceArmed = true; });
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
        m_arrived = load;
        m_pageLoading = false;
    }
    Q_EMIT documentCompleted();
}

bool PageWaiter::waitForPage(const std::function<bool()>& cancelled)
{
    const End end = waitForDocument(cancelled).end;
    return end == End::Completed || end == End::LoadFailed;
}

PageWaiter::Wait PageWaiter::waitForDocument(const std::function<bool()>& cancelled)
{
    return wait(Mode::Document, cancelled);
}

PageWaiter::Wait PageWaiter::waitForSubmit(const std::function<bool()>& cancelled)
{
    return wait(Mode::Submit, cancelled);
}

PageWaiter::Wait PageWaiter::waitForStartedNavigation(int graceMs)
{
    EventPump::Limit limit{std::chrono::seconds(m_timeoutSeconds)};
    EventPump::Limit grace{std::chrono::milliseconds(graceMs)};
    bool timedOut = false;
    EventPump::processEventsUntil([&] {
        // The engine reports the end of a load before it counts the page as loaded no more.
        if (!m_browser.isLoading() && (m_begunSinceWaitEnded ? m_completedSinceBegun : grace.passed()))
            return true;
        timedOut = limit.passed();
        return timedOut;
    });
    if (timedOut) {
        m_browser.stopLoading();
        m_begunSinceWaitEnded = false;
        return Wait{End::TimedOut, {}};
    }
    const bool begun = m_begunSinceWaitEnded;
    m_begunSinceWaitEnded = false;
    const PageLoad load = m_browser.lastLoad();
    if (!begun || load.end != PageLoad::End::Failed)
        return Wait{End::Completed, {}};
    return Wait{End::LoadFailed, QStringLiteral("%1: %2").arg(boundedText(load.url), load.error)};
}

PageWaiter::Wait PageWaiter::wait(Mode mode, const std::function<bool()>& cancelled)
{
    // Whatever began before this wait ends belongs to it.
    const auto noteEnd = qScopeGuard([this] { m_begunSinceWaitEnded = false; });
    const auto ended = [this](End end) {
        m_pageLoading = false;
        return Wait{end, {}};
    };
    // Neither limit wakes a wait that has nothing to wait for.
    std::optional<EventPump::Limit> limit;
    std::optional<EventPump::Limit> grace;
    if (m_pageLoading) {
        limit.emplace(std::chrono::seconds(m_timeoutSeconds));
        if (mode == Mode::Submit)
            grace.emplace(std::chrono::milliseconds(SubmitGraceMs));
    }
    QTimer answerPoll;
    bool answerDue = false;
    connect(&answerPoll, &QTimer::timeout, this, [&answerDue] { answerDue = true; });

    std::optional<Wait> early; // how the wait ended before its page came
    EventPump::processEventsUntil([&] {
        for (;;) {
            if (!m_pageLoading)
                return true;
            if (cancelled && cancelled()) {
                early = ended(End::Cancelled);
                return true;
            }
            const bool nothingBegun = mode == Mode::Submit && !m_navigationSinceArmed && !m_requestSinceArmed;
            // Each limit first takes in what already arrived, so both are asked before it decides.
            const bool limitPassed = limit->passed();
            const bool gracePassed = nothingBegun && grace->passed();
            if (!m_pageLoading)
                return true;
            const bool byRequest = mode == Mode::Submit && !m_navigationSinceArmed && m_requestSinceArmed;
            const bool nothingYet = mode == Mode::Submit && !m_navigationSinceArmed && !m_requestSinceArmed;
            if (limitPassed || (gracePassed && nothingYet)) {
                // The answer to the page's own request is asked for, not delivered: asked once more.
                if (byRequest && m_browser.pageRequestAnswered()) {
                    early = ended(End::Completed);
                    early->pageStayed = true;
                    return true;
                }
                if (!nothingYet && (mode == Mode::Document || m_navigationSinceArmed)) {
                    // Given up on: stopped, so that it cannot complete into a later wait's page.
                    m_browser.stopLoading();
                }
                early = ended(nothingYet ? End::NothingSent : End::TimedOut);
                return true;
            }
            if (byRequest) {
                if (!answerPoll.isActive())
                    startWakeUp(answerPoll, std::chrono::milliseconds(AnswerPollMs), true);
                if (answerDue) {
                    answerDue = false;
                    if (m_browser.pageRequestAnswered()) {
                        early = ended(End::Completed);
                        early->pageStayed = true;
                        return true;
                    }
                    continue; // asking the page handled events: look again before sleeping
                }
            }
            return false;
        }
    });
    if (early)
        return *early;

    if (m_arrived.end == PageLoad::End::Loaded)
        return Wait{End::Completed, {}};
    return Wait{End::LoadFailed, QStringLiteral("%1: %2").arg(boundedText(m_arrived.url), m_arrived.error)};
}
