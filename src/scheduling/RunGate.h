#pragma once

#include "execution/run/RunRequest.h"
#include "execution/run/RunResult.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

/// The one way in which the schedules start runs: through the start function that the program hands in
/// (the browser session's), and only while the browser is free, so that no run ever starts while
/// another one drives the page. It starts a run and returns at once; the run's end comes later, as a
/// call of the `done` given with it.
class RunGate : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const RunResult& result)>;
    /// Starts a run and returns at once: false when it refused because another run was in progress, and
    /// `ended` is never called; otherwise `ended` hears the run's end, once, which may come before the
    /// function returns (a run that cannot even begin).
    using StartFunction = std::function<bool(const RunRequest& request, Done ended)>;

    explicit RunGate(StartFunction start, QObject* parent = nullptr);

    /// Whether a run (anyone's) is in progress, or the end of the gate's own is still being told.
    bool isBusy() const { return m_browserBusy || m_running; }
    /// Starts a run now when the browser is free and returns at once; false, and nothing happens, when
    /// it refused. `done` hears the run's end, never before this has returned, and not once `receiver` is
    /// gone; it may start the next run on the spot.
    bool start(const RunRequest& request, const QObject* receiver, Done done);

public Q_SLOTS:
    /// Told by whoever owns the browser when a run starts and when it has ended.
    void setBrowserBusy(bool busy);

Q_SIGNALS:
    /// The gate has become free: no run is in progress, and whoever heard the end of its own started none.
    void freed();
    /// A run that the gate was asked for starts, or has ended (`Outcome::Busy` when the start function
    /// refused it); runEnded() comes before the `done` of the run.
    void runStarted(const QString& script, RunStart startedBy);
    void runEnded(const QString& script, RunStart startedBy, const RunResult& result);

private:
    void finish(const RunResult& result);
    void freedIfIdle(bool wasBusy);

    StartFunction m_start;
    bool m_browserBusy = false;
    bool m_running = false;
    // The run that the gate started, until its end has been told.
    QString m_script;
    RunStart m_startedBy = RunStart::Button;
    QPointer<const QObject> m_receiver;
    Done m_done;
};
