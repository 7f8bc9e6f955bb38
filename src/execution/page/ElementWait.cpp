#include "execution/page/ElementWait.h"

#include "core/Conversions.h"
#include "core/EventPump.h"
#include "execution/page/Browser.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

std::optional<int> ElementWait::limitFromText(const QString& text)
{
    const auto seconds = toNumber(text);
    if (!seconds || *seconds < 0 || *seconds > 86400)
        return std::nullopt;
    return int(std::lround(*seconds * 1000));
}

namespace {

// One step being tried, between its tries.
struct Attempt
{
    Browser* browser = nullptr;
    int limitMs = 0;
    ElementWait::Step step;
    std::function<bool()> cancelled;
    QPointer<QObject> context;
    std::function<void(bool)> done;
    QElapsedTimer clock;
};

void tryOnce(const std::shared_ptr<Attempt>& attempt)
{
    attempt->step([attempt](bool succeeded) {
        if (!attempt->context)
            return;
        if (succeeded) {
            attempt->done(true);
            return;
        }
        const PageMiss miss = attempt->browser->lastMiss();
        if (!miss.notThere || attempt->limitMs == 0) {
            attempt->done(false);
            return;
        }
        // A page that cannot tell counts as still from the moment the wait began.
        const qint64 elapsed = attempt->clock.elapsed();
        const qint64 quiet = miss.quietMs.value_or(elapsed);
        const qint64 left = attempt->limitMs - elapsed;
        // Still changing: it changed just now, or it waits for its own request or a timer that comes
        // within the limit, after which it may build what the step looks for.
        const bool waiting = miss.requestsInFlight > 0 || (miss.nextTimerMs && *miss.nextTimerMs <= left);
        if ((quiet >= ElementWait::SettledMs && !waiting) || left <= 0 ||
            (attempt->cancelled && attempt->cancelled())) {
            attempt->done(false);
            return;
        }
        qint64 pauseMs = std::min<qint64>(ElementWait::RetryMs, left);
        if (!waiting)
            pauseMs = std::min<qint64>(pauseMs, ElementWait::SettledMs - quiet);
        // The page goes on building meanwhile.
        QTimer::singleShot(int(pauseMs), Qt::PreciseTimer, attempt->context.data(),
                           [attempt] { tryOnce(attempt); });
    });
}

} // namespace

void ElementWait::start(Step step, std::function<bool()> cancelled, QObject* context,
                        std::function<void(bool)> done)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->browser = &m_browser;
    attempt->limitMs = m_limitMs;
    attempt->step = std::move(step);
    attempt->cancelled = std::move(cancelled);
    attempt->context = context;
    attempt->done = std::move(done);
    attempt->clock.start();
    tryOnce(attempt);
}

bool ElementWait::run(const std::function<bool()>& step, const std::function<bool()>& cancelled)
{
    QObject context;
    return EventPump::await<bool>([&](std::function<void(bool)> done) {
        start([&step](const std::function<void(bool)>& answer) { answer(step()); }, cancelled, &context,
              std::move(done));
    });
}
