/*
 * Passes one run at a time to the start function and tells its end from the event loop. start()
 * stores what finish() later reports, and freed() goes out only on a change from busy to free.
 */
#include "scheduling/RunGate.h"

#include <QTimer>

#include <utility>

RunGate::RunGate(StartFunction start, QObject* parent) : QObject(parent), m_start(std::move(start)) {}

bool RunGate::start(const RunRequest& request, const QObject* receiver, Done done)
{
    if (isBusy() || !m_start)
        return false;
    // Set before the signal and m_start, so that a listener of runStarted() that calls start()
    // again is refused.
    m_running = true;
    m_script = request.script;
    m_startedBy = request.startedBy;
    m_receiver = receiver;
    m_done = std::move(done);
    Q_EMIT runStarted(request.script, request.startedBy);
    const QPointer<RunGate> gate(this);
    const bool started = m_start(request, [gate](const RunResult& result) {
        // Told from the event loop: the runner is still returning from its end, and whoever hears
        // it may start the next run at once.
        if (gate)
            QTimer::singleShot(0, gate.data(), [gate, result] { gate->finish(result); });
    });
    if (!started) {
        m_running = false;
        m_done = nullptr;
        Q_EMIT runEnded(request.script, request.startedBy, RunResult{{}, RunOutcome::Busy});
    }
    return started;
}

void RunGate::setBrowserBusy(bool busy)
{
    const bool wasBusy = isBusy();
    m_browserBusy = busy;
    freedIfIdle(wasBusy);
}

void RunGate::finish(const RunResult& result)
{
    Q_EMIT runEnded(m_script, m_startedBy, result);
    // Moved out, and m_running cleared, before the call: done may start the next run, which fills
    // m_done anew. The gate is then busy again, and freed() is not emitted below.
    const Done done = std::exchange(m_done, nullptr);
    const bool heard = !m_receiver.isNull();
    m_running = false;
    if (heard && done)
        done(result);
    freedIfIdle(true);
}

void RunGate::freedIfIdle(bool wasBusy)
{
    if (wasBusy && !isBusy())
        Q_EMIT freed();
}
