#include "scheduling/RunGate.h"

RunGate::RunGate(RunFunction run, QObject* parent) : QObject(parent), m_run(std::move(run)) {}

ScriptRunner::Result RunGate::run(const QString& FileList, qint16 delit, qint32 datasets, RunStart startedBy)
{
    if (isBusy() || !m_run)
        return {ScriptRunner::Outcome::Busy, 0};
    m_running = true;
    const ScriptRunner::Result result = m_run(FileList, delit, datasets, startedBy);
    m_running = false;
    return result;
}

void RunGate::setBrowserBusy(bool busy)
{
    const bool wasBusy = m_browserBusy;
    m_browserBusy = busy;
    if (wasBusy && !busy)
        Q_EMIT freed();
}
