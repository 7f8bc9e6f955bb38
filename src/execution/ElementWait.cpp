#include "execution/ElementWait.h"

#include "execution/Browser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Handles events for `milliseconds`: the page goes on building meanwhile.
void pause(int milliseconds)
{
    QEventLoop loop;
    bool due = false;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, &loop, [&due] { due = true; });
    wake.start(milliseconds);
    // Sent here, as in every wait: a loop entered inside a posted event is not handed the events
    // posted meanwhile, through which the engine works.
    while (!due) {
        QCoreApplication::sendPostedEvents();
        if (due)
            break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

std::optional<int> ElementWait::limitFromText(const QString& text)
{
    bool ok = false;
    const double seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        return std::nullopt;
    return int(std::lround(seconds * 1000));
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
        if (quiet >= SettledMs || left <= 0 || (cancelled && cancelled()))
            return false;
        pause(int(std::min<qint64>({RetryMs, left, SettledMs - quiet})));
    }
}
