#include "execution/ElementWait.h"

#include "execution/Browser.h"
#include "execution/Conversions.h"
#include "execution/EventPump.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Handles events for `milliseconds`: the page goes on building meanwhile.
void pause(int milliseconds)
{
    bool due = false;
    QTimer wake;
    QObject::connect(&wake, &QTimer::timeout, &wake, [&due] { due = true; });
    EventPump::startWakeUp(wake, std::chrono::milliseconds(milliseconds));
    EventPump::processEventsUntil([&due] { return due; });
}

} // namespace

std::optional<int> ElementWait::limitFromText(const QString& text)
{
    const auto seconds = toNumber(text);
    if (!seconds || *seconds < 0 || *seconds > 86400)
        return std::nullopt;
    return int(std::lround(*seconds * 1000));
}

bool ElementWait::run(const std::function<bool()>& step, const std::function<bool()>& cancelled)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (step())
            return true;
        const PageMiss miss = m_browser.lastMiss();
        if (!miss.notThere || m_limitMs == 0)
            return false;
        // A page that cannot tell counts as still from the moment the wait began.
        const qint64 quiet = miss.quietMs.value_or(clock.elapsed());
        const qint64 left = m_limitMs - clock.elapsed();
        // Still changing: it changed just now, or it waits for its own request or a timer that comes
        // within the limit, after which it may build what the step looks for.
        const bool waiting = miss.requestsInFlight > 0 || (miss.nextTimerMs && *miss.nextTimerMs <= left);
        if ((quiet >= SettledMs && !waiting) || left <= 0 || (cancelled && cancelled()))
            return false;
        qint64 pauseMs = std::min<qint64>(RetryMs, left);
        if (!waiting)
            pauseMs = std::min<qint64>(pauseMs, SettledMs - quiet);
        pause(int(pauseMs));
    }
}
