#include "core/TimeLimit.h"

#include "core/EventPump.h"

TimeLimit::TimeLimit(QObject* parent) : QObject(parent)
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &TimeLimit::onWake);
    connect(&m_beat, &QTimer::timeout, this, &TimeLimit::onBeat);
}

void TimeLimit::start(std::chrono::milliseconds after)
{
    m_active = true;
    m_takeInRounds = 0;
    m_limitMs = after.count();
    m_sinceStart.start();
    m_sinceBeat.start();
    m_beat.start(HeldUpMs / 4);
    EventPump::startWakeUp(m_wake, after);
}

void TimeLimit::stop()
{
    m_active = false;
    m_wake.stop();
    m_beat.stop();
}

void TimeLimit::onBeat()
{
    const qint64 gap = m_sinceBeat.restart();
    // Held up: whatever is due now gets the time to come through first.
    if (gap > HeldUpMs && m_limitMs - m_sinceStart.elapsed() < TakeInMs) {
        m_limitMs = m_sinceStart.elapsed() + TakeInMs;
        m_takeInRounds = 0;
        EventPump::startWakeUp(m_wake, std::chrono::milliseconds(TakeInMs));
    }
}

void TimeLimit::onWake()
{
    if (!m_active)
        return;
    if (m_takeInRounds == 0 && m_sinceBeat.elapsed() > HeldUpMs) {
        m_sinceBeat.restart();
        m_limitMs = m_sinceStart.elapsed() + TakeInMs;
        EventPump::startWakeUp(m_wake, std::chrono::milliseconds(TakeInMs));
        return;
    }
    // What is already waiting is handled before the limit decides: a round or two of the loop.
    if (m_takeInRounds < 2) {
        ++m_takeInRounds;
        EventPump::startWakeUp(m_wake, std::chrono::milliseconds(0));
        return;
    }
    stop();
    Q_EMIT passed();
}
