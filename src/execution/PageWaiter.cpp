#include "execution/PageWaiter.h"

#include "execution/Browser.h"
#include "execution/Conversions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

PageWaiter::PageWaiter(Browser& browser, QObject* parent)
    : QObject(parent)
{
    connect(&browser, &Browser::documentComplete, this, &PageWaiter::onDocumentComplete);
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

void PageWaiter::onDocumentComplete()
{
    // First thing, before anything that can fail: every completed document ends a wait.
    m_pageLoading = false;
    Q_EMIT documentCompleted();
}

bool PageWaiter::waitForPage(const std::function<bool()>& cancelled)
{
    if (!m_pageLoading)
        return true;

    const QDeadlineTimer deadline{std::chrono::seconds(m_timeoutSeconds)};
    // A timer that fires at the deadline wakes the blocking loop below, so the wait sleeps between
    // events instead of polling.
    QTimer wake;
    wake.setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the deadline, and then nothing would wake the loop.
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::chrono::seconds(m_timeoutSeconds));
    QEventLoop loop;
    for (;;) {
        // A wait entered while a posted event is handled (a run started by a queued call) is not handed
        // the events posted meanwhile, through which the engine does its work: they are sent here.
        QCoreApplication::sendPostedEvents();
        if (!m_pageLoading || deadline.hasExpired() || (cancelled && cancelled()))
            break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }

    const bool completed = !m_pageLoading;
    // A page that never completed ends the wait as if it had: the next step runs on whatever is shown.
    m_pageLoading = false;
    return completed;
}
