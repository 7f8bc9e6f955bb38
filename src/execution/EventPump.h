#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

/// The nested event loops in which every synchronous browser operation and page wait runs.
namespace EventPump {

/// Starts a timer that wakes a blocking loop at a moment it must act on. A coarse timer may fire up to
/// 5% early, before the deadline it stands for, and then nothing would wake the loop: precise ones.
void startWakeUp(QTimer& timer, std::chrono::milliseconds after, bool repeating = false);

/// Handles events, blocking while there are none, until `done` says so; `done` is asked before the
/// first round and after each.
void processEventsUntil(const std::function<bool()>& done);

/// The time limit of a wait inside processEventsUntil(), which wakes the loop when it is due.
///
/// A limit never overrules an answer that has arrived: when it is found passed, the events already
/// waiting are handled first, and passed() answers false once so that the wait looks again at what
/// they brought. When the thread could not handle events for a while (the program was stopped, the
/// machine suspended or starved), what arrived meanwhile needs a few rounds between the engine's
/// threads to come through: the limit is then moved TakeInMs on.
class Limit
{
public:
    /// Rounds further apart than this mean the thread was held up.
    static constexpr int HeldUpMs = 1000;
    static constexpr int TakeInMs = 2000;

    explicit Limit(std::chrono::milliseconds after);

    /// Asked by the wait after every round, before it decides by the limit.
    bool passed();

private:
    QDeadlineTimer m_deadline;
    QTimer m_wake;
    QTimer m_beat; ///< keeps the rounds coming, so that a gap between them tells a held-up thread
    QElapsedTimer m_sinceLook;
    bool m_takenIn = false;
};

} // namespace EventPump
