#include "core/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace EventPump {

void startWakeUp(QTimer& timer, std::chrono::milliseconds after, bool repeating)
{
    timer.setSingleShot(!repeating);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(after);
}

void processEventsUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    for (;;) {
        // Not loop.exec(): a loop entered while a posted event is handled is not handed the events
        // posted meanwhile, and the engine both does its work and delivers its answers through such
        // events. Waits start from inside them: from the engine's report of a completed load (page
        // inspection reads the page there) or from a queued call. So they are sent here.
        QCoreApplication::sendPostedEvents();
        if (done())
            return;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace EventPump
