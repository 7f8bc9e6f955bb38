/*
 * Writes the service's runs to Qt's logging categories, one line per event. runStarted() notes
 * what started the run and has to come first, because category() sends the later lines of that run
 * by it. Names and messages pass through oneLine(), and noquote() keeps QDebug from adding quotes
 * and escapes of its own. Starts and clean ends are info, messages are debug, and faults are
 * warnings.
 */
#include "ServiceLog.h"

Q_LOGGING_CATEGORY(serviceLog, "quillan.service")
Q_LOGGING_CATEGORY(scheduleLog, "quillan.schedule")
Q_LOGGING_CATEGORY(hotFolderLog, "quillan.hotfolder")

namespace {

// One event is one line: a file name or message with a line break in it must not write a line of its
// own that reads like another event. Control characters are shown escaped.
QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    // A tab becomes \x09 and U+2028 becomes \x2028: the width of 2 given to arg() is a minimum,
    // not a limit.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            line += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            line += QLatin1String("\\r");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                 c == QChar::ParagraphSeparator)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

// The tail of the end line, each part bringing its own "; ". It is empty for a completed run
// without a fault; a stopped run with a fault gets both parts.
QString outcomeText(const RunResult& result)
{
    QString text;
    switch (result.outcome) {
    case RunOutcome::Completed:
        break;
    case RunOutcome::EndedEarly:
        text = QStringLiteral("; ended early, nothing sent");
        break;
    case RunOutcome::Stopped:
        text = QStringLiteral("; stopped, the records not sent stay in the data file");
        break;
    case RunOutcome::Busy:
        text = QStringLiteral("; not started, another run was in progress");
        break;
    case RunOutcome::GaveUp:
        text = QStringLiteral("; gave up, the records not tried stay in the data file");
        break;
    }
    if (result.fault)
        text += QStringLiteral("; the data file or \"error.txt\" failed");
    return text;
}

} // namespace

const QLoggingCategory& ServiceLog::category() const
{
    return m_hotFolder ? hotFolderLog() : scheduleLog();
}

void ServiceLog::runStarted(const QString& script, bool hotFolder)
{
    m_hotFolder = hotFolder;
    qCInfo(category()).noquote() << QStringLiteral("run of %1 started").arg(oneLine(script));
}

void ServiceLog::runEnded(const QString& script, const RunResult& result)
{
    const QString counts = QStringLiteral("%1 sent, %2 refused, %3 not gone through")
                               .arg(result.sent)
                               .arg(result.refused)
                               .arg(result.notThrough);
    // Refused records alone do not make a warning: a run that completed with 3 refused and no
    // fault is logged as info, with the 3 in its counts.
    if (result.outcome == RunOutcome::Completed && !result.fault)
        qCInfo(category()).noquote() << QStringLiteral("run of %1 ended: %2").arg(oneLine(script), counts);
    else
        qCWarning(category()).noquote()
            << QStringLiteral("run of %1 ended: %2%3").arg(oneLine(script), counts, outcomeText(result));
}

void ServiceLog::showError(const QString& title, const QString& text)
{
    Q_UNUSED(title)
    qCWarning(category()).noquote() << oneLine(text);
}

// The filter rules in ServiceMain.cpp switch debug off, so these lines need QT_LOGGING_RULES or
// the like to show.
void ServiceLog::runMessage(const QString& text)
{
    qCDebug(category()).noquote() << oneLine(text);
}

void ServiceLog::runFailure(const QString& text)
{
    qCWarning(category()).noquote() << oneLine(text);
}
