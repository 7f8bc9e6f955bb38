#include "ServiceLog.h"

Q_LOGGING_CATEGORY(serviceLog, "quillan.service")
Q_LOGGING_CATEGORY(scheduleLog, "quillan.schedule")
Q_LOGGING_CATEGORY(hotFolderLog, "quillan.hotfolder")

namespace {

QString outcomeText(const ScriptRunner::Result& result)
{
    QString text;
    switch (result.outcome) {
    case ScriptRunner::Outcome::Completed:
        break;
    case ScriptRunner::Outcome::EndedEarly:
        text = QStringLiteral("; ended early, nothing sent");
        break;
    case ScriptRunner::Outcome::Stopped:
        text = QStringLiteral("; stopped, the records not sent stay in the data file");
        break;
    case ScriptRunner::Outcome::Busy:
        text = QStringLiteral("; not started, another run was in progress");
        break;
    case ScriptRunner::Outcome::GaveUp:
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
    qCInfo(category()).noquote() << QStringLiteral("run of %1 started").arg(script);
}

void ServiceLog::runEnded(const QString& script, const ScriptRunner::Result& result)
{
    const QString counts = QStringLiteral("%1 sent, %2 refused, %3 not gone through")
                               .arg(result.sent)
                               .arg(result.refused)
                               .arg(result.notThrough);
    if (result.outcome == ScriptRunner::Outcome::Completed && !result.fault)
        qCInfo(category()).noquote() << QStringLiteral("run of %1 ended: %2").arg(script, counts);
    else
        qCWarning(category()).noquote()
            << QStringLiteral("run of %1 ended: %2%3").arg(script, counts, outcomeText(result));
}

void ServiceLog::progressChanged(const QString& text)
{
    Q_UNUSED(text)
}

void ServiceLog::errorLabelChanged(const QString& text)
{
    Q_UNUSED(text)
}

void ServiceLog::showError(const QString& title, const QString& text)
{
    Q_UNUSED(title)
    qCWarning(category()).noquote() << text;
}

void ServiceLog::runMessage(const QString& text)
{
    qCDebug(category()).noquote() << text;
}

void ServiceLog::runFailure(const QString& text)
{
    qCWarning(category()).noquote() << text;
}
