#pragma once

#include "execution/ScriptRunner.h"

#include <QObject>
#include <QString>

#include <functional>

/// The one way in which the schedules start runs: through the run function that the program hands in
/// (the main window's `RunScript`), and only while the browser is free, so that no run ever starts
/// inside another run's wait.
class RunGate : public QObject
{
    Q_OBJECT
public:
    /// Runs a script and returns when the run has ended; `Outcome::Busy` when it refused because another
    /// run was in progress.
    using RunFunction = std::function<ScriptRunner::Result(const QString& FileList, qint16 delit,
                                                           qint32 datasets, RunStart startedBy)>;

    explicit RunGate(RunFunction run, QObject* parent = nullptr);

    /// Whether a run (anyone's) is in progress.
    bool isBusy() const { return m_browserBusy || m_running; }
    /// Runs now when the browser is free; refuses with `Outcome::Busy` otherwise.
    ScriptRunner::Result run(const QString& FileList, qint16 delit, qint32 datasets, RunStart startedBy);

public Q_SLOTS:
    /// Told by whoever owns the browser when a run starts and when it has ended.
    void setBrowserBusy(bool busy);

Q_SIGNALS:
    /// The browser has become free: a run has ended.
    void freed();

private:
    RunFunction m_run;
    bool m_browserBusy = false;
    bool m_running = false;
};
