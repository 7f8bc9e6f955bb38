#pragma once

#include "execution/RunEnvironment.h"

#include <QObject>
#include <QString>

class Browser;
class PageWaiter;
class RunData;
class RunObserver;

/// Replays a script file in the browser, once per data record.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Completed, ///< the passes were made and the data file finished
        EndedEarly, ///< script missing, first line no address, or data file missing
        Stopped,    ///< `requestStop()` ended it; the data file was left as it was
        Busy,       ///< another run was in progress; nothing was done
    };
    struct Result
    {
        Outcome outcome = Outcome::Completed;
        int errorCount = 0;
    };

    ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment, QObject* parent = nullptr);
    ~ScriptRunner() override;

    /// Receives the label texts and messages of every run; may be null.
    void setObserver(RunObserver* observer) { m_observer = observer; }

    /// Runs the script at `FileList`; returns when the run has ended. `delit` -1 deletes the data file
    /// afterwards; `datasets` 0 makes one pass per record, above 0 that many passes (removing the records
    /// used), below 0 one pass per record and empties the data file.
    Result RunScript(const QString& FileList, qint16 delit, qint32 datasets);

    /// Ends the current run at its next step; its data file is left as it was.
    void requestStop();

    bool isRunning() const { return m_running; }
    bool scriptRunning() const { return m_scriptRunning; }
    const QString& scriptText() const { return m_scriptText; }

Q_SIGNALS:
    /// A run starts or ends (for windows that allow one run at a time).
    void runningChanged(bool running);

private:
    Result run(const QString& path, qint16 delit, qint32 datasets);
    /// Returns false when the current record was refused, which ends the pass.
    bool runCommandLine(const QString& line, RunData& data);
    void navigateAndWait(const QString& address);
    void setErrorLabel();
    void setProgressLabel(int pass, int passCount);

    Browser& m_browser;
    PageWaiter& m_waiter;
    RunEnvironment m_environment;
    RunObserver* m_observer = nullptr;

    QString m_scriptText;
    bool m_scriptRunning = false;
    bool m_running = false;
    bool m_stopRequested = false;
    int m_errorCount = 0;
};
