#include "execution/EventPump.h"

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
        // events. Operations and waits start from inside them: from the engine's report of a completed
        // load (page inspection reads the page there) or from a queued call (a run started by a
        // schedule). So they are sent here.
        QCoreApplication::sendPostedEvents();
        if (done())
            return;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

Limit::Limit(std::chrono::milliseconds after) : m_deadline(after)
{
    startWakeUp(m_wake, after);
    m_beat.start(HeldUpMs / 4);
    m_sinceLook.start();
}

bool Limit::passed()
{
    const qint64 sinceLook = m_sinceLook.restart();
    if (!m_deadline.hasExpired())
        return false;
    if (sinceLook > HeldUpMs) {
        m_deadline.setRemainingTime(TakeInMs);
        startWakeUp(m_wake, std::chrono::milliseconds(TakeInMs));
        m_takenIn = false;
        return false;
    }
    if (m_takenIn)
        return true;
    m_takenIn = true;
    QCoreApplication::sendPostedEvents();
    QEventLoop().processEvents(QEventLoop::AllEvents);
    // Back at once to the wait, which then decides.
    startWakeUp(m_wake, std::chrono::milliseconds(0));
    return false;
}

} // namespace EventPump
