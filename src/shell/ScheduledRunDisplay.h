#pragma once

#include "execution/run/RunObserver.h"
#include "shell/UnattendedNotices.h"

#include <QObject>
#include <QString>

class QWidget;
class ScheduleService;
class ScriptRunner;
class TrayIcon;
struct RunResult;

/// What the main window shows of the runs that schedules and hot folders start on their own page:
/// while one goes, its script and how far it has come in the window's title, which tells the person at
/// the window without taking the focus from what they are doing; at its end, what went wrong in a
/// notification of the tray icon (UnattendedNotices), in place of boxes that would wait for a click
/// while nobody is there. It lives as long as the window, its parent.
class ScheduledRunDisplay : public QObject, private RunObserver
{
public:
    /// Observes `runner`, the runner of the schedules' own page, and hears `service`'s runs begin and end.
    ScheduledRunDisplay(QWidget& window, TrayIcon& tray, ScriptRunner& runner, ScheduleService& service);
    ~ScheduledRunDisplay() override;

private:
    void runStarts(const QString& script, bool hotFolder);
    void runEnds(const RunResult& result);
    void showTitle();

    void progressChanged(int done, int passCount) override;
    void showError(const QString& title, const QString& text) override;
    void runFailure(const QString& text) override;
    void passEnded(const PassReport& report) override;

    QWidget& m_window;
    ScriptRunner& m_runner;
    UnattendedNotices m_notices;
    QString m_ownTitle; ///< the window's title while no schedule runs
    QString m_script;   ///< of the run that goes; empty while none does
    bool m_hotFolder = false;
    int m_done = 0;
    int m_records = 0;
};
