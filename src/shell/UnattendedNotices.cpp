/*
 * Gathers a run's problems into one text and notifies the tray unless that text was the last one
 * told for the same script in the same file state. The calls must come in order: runStarts, then
 * collect and passEnded as often as needed, then runEnded. The script, file state, problems and
 * first reason belong to one run; m_told lasts across runs.
 */
#include "shell/UnattendedNotices.h"

#include "core/BoundedText.h"
#include "execution/records/DataFileLocation.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/RunReport.h"
#include "shell/TrayIcon.h"

#include <QDateTime>
#include <QFileInfo>

UnattendedNotices::UnattendedNotices(TrayIcon& tray) : m_tray(tray) {}

void UnattendedNotices::runStarts(const QString& scriptPath)
{
    m_script = scriptPath;
    // Before the run: it may consume or delete the data file it is told about.
    m_files = filesState(scriptPath);
    m_problems.clear();
    m_firstReason.clear();
}

void UnattendedNotices::passEnded(const PassReport& report)
{
    // A failed pass without a reason leaves the field empty, so the next failed pass that has one
    // supplies it.
    if (report.failed() && m_firstReason.isEmpty())
        m_firstReason = report.reason;
}

void UnattendedNotices::collect(const QString& text)
{
    if (!m_problems.contains(text))
        m_problems.append(text);
}

void UnattendedNotices::runEnded(const RunResult& result)
{
    // A busy or stopped run drops what it collected and leaves m_told alone, so it neither tells
    // anything nor ends the silence about an earlier problem.
    QStringList lines = m_problems;
    m_problems.clear();
    // Refused before it began, or stopped by the person at the window or by the program's end.
    if (result.outcome == RunOutcome::Busy || result.outcome == RunOutcome::Stopped)
        return;
    if (result.errorCount() > 0) {
        lines.append(result.errorCount() == 1
                         ? QStringLiteral("1 record was refused or did not go through (see \"error.txt\")")
                         : QStringLiteral("%1 records were refused or did not go through (see \"error.txt\")")
                               .arg(result.errorCount()));
        if (!m_firstReason.isEmpty())
            lines.append(QStringLiteral("The first: %1").arg(boundedText(m_firstReason)));
    }
    m_firstReason.clear();
    if (lines.isEmpty()) {
        // Forgotten after a run without problems, so the same problem is told again if it comes
        // back.
        m_told.remove(m_script);
        return;
    }
    const QString problem = lines.join(QLatin1Char('\n'));
    // Files and text must both match. If 1 record failed last time and 2 fail now, the text
    // differs and is told even though the files are unchanged.
    const auto told = m_told.constFind(m_script);
    if (told != m_told.cend() && told->files == m_files && told->problem == problem)
        return;
    // Replaces the script's former entry: only the latest problem is remembered, so two problems
    // that alternate are told each time.
    m_told.insert(m_script, {m_files, problem});
    m_tray.notify(QStringLiteral("Quillan: %1").arg(boundedText(QFileInfo(m_script).fileName())),
                  boundedText(boundedText(m_script) + QLatin1Char('\n') + problem, ShownMessageChars));
}

QByteArray UnattendedNotices::filesState(const QString& scriptPath)
{
    QByteArray state;
    const auto note = [&state](const QString& path) {
        const QFileInfo info(path);
        // A size of -1 marks a missing file, which keeps it apart from an empty one with size 0.
        // The path is part of the state, so a link to another data file counts as a change.
        state += path.toUtf8() + '|' + QByteArray::number(info.exists() ? info.size() : -1) + '|' +
                 QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\n';
    };
    note(scriptPath);
    const QString linked = DataFileLocation::linkedPath(scriptPath);
    if (!linked.isEmpty())
        note(DataFileLocation::find(linked, scriptPath, RunEnvironment::CurrentFolder));
    return state;
}
