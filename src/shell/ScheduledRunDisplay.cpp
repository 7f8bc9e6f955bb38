/*
 * Turns one scheduled run's signals into a window title and a collected report. The service's
 * start signal sets m_script and opens the collection in m_notices; while m_script is set, the
 * runner's progress rewrites the title; the end signal closes the report and puts the old title
 * back.
 */
#include "shell/ScheduledRunDisplay.h"

#include "core/BoundedText.h"
#include "execution/run/RunResult.h"
#include "execution/run/ScriptRunner.h"
#include "scheduling/ScheduleService.h"

#include <QFileInfo>
#include <QWidget>

ScheduledRunDisplay::ScheduledRunDisplay(QWidget& window, TrayIcon& tray, ScriptRunner& runner,
                                         ScheduleService& service)
    : QObject(&window), m_window(window), m_runner(runner), m_notices(tray)
{
    // The destructor takes this pointer back through m_runner, so the runner must outlive this
    // object.
    m_runner.setObserver(this);
    connect(&service, &ScheduleService::runStarted, this, &ScheduledRunDisplay::runStarts);
    connect(&service, &ScheduleService::runEnded, this,
            [this](const QString&, bool, const RunResult& result) { runEnds(result); });
}

ScheduledRunDisplay::~ScheduledRunDisplay()
{
    m_runner.setObserver(nullptr);
}

void ScheduledRunDisplay::runStarts(const QString& script, bool hotFolder)
{
    // Saved only when no run is going: a second start before an end would otherwise store the
    // title of the running script as the window's own.
    if (m_script.isEmpty())
        m_ownTitle = m_window.windowTitle();
    m_script = script;
    m_hotFolder = hotFolder;
    m_done = 0;
    m_records = 0;
    m_notices.runStarts(script);
    showTitle();
}

void ScheduledRunDisplay::runEnds(const RunResult& result)
{
    // Refused before it began, because something else held the schedules' page: nothing to tell.
    if (result.outcome != RunOutcome::Busy)
        m_notices.runEnded(result);
    // With the script empty, a progress call after the end leaves the restored title alone, and
    // the next start saves the title afresh.
    m_script.clear();
    m_window.setWindowTitle(m_ownTitle);
}

void ScheduledRunDisplay::showTitle()
{
    const QString name = boundedText(QFileInfo(m_script).fileName());
    const QString what = m_hotFolder ? QStringLiteral("hot folder") : QStringLiteral("schedule");
    const QString progress = m_records == 0 ? QStringLiteral("starting")
                                            : QStringLiteral("record %1 of %2").arg(m_done).arg(m_records);
    // The four texts are filled in at one go, so a "%1" in a file name stays as it is. With 3 of
    // 10 done: "Title [schedule: a.txt, record 3 of 10]".
    m_window.setWindowTitle(QStringLiteral("%1 [%2: %3, %4]").arg(m_ownTitle, what, name, progress));
}

void ScheduledRunDisplay::progressChanged(int done, int passCount)
{
    m_done = done;
    m_records = passCount;
    if (!m_script.isEmpty())
        showTitle();
}

void ScheduledRunDisplay::showError(const QString& title, const QString& text)
{
    // Only the text is kept, in the same list as run failures, so a text reported both ways is
    // collected once.
    Q_UNUSED(title)
    m_notices.collect(text);
}

void ScheduledRunDisplay::runFailure(const QString& text)
{
    m_notices.collect(text);
}

void ScheduledRunDisplay::passEnded(const PassReport& report)
{
    m_notices.passEnded(report);
}
