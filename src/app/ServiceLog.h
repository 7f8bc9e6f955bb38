#pragma once

#include "execution/run/RunObserver.h"
#include "execution/run/RunResult.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(serviceLog)
Q_DECLARE_LOGGING_CATEGORY(scheduleLog)
Q_DECLARE_LOGGING_CATEGORY(hotFolderLog)

/// The service's runs in its log: a line when a run starts, one when it ends with its counts, and one
/// for each fault of the run as a whole, in the category of whoever started it (an interval schedule
/// or a hot folder). The lines per record go to debug: "error.txt" holds the records themselves.
class ServiceLog : public RunObserver
{
public:
    void runStarted(const QString& script, bool hotFolder);
    void runEnded(const QString& script, const RunResult& result);

    void showError(const QString& title, const QString& text) override;
    void runMessage(const QString& text) override;
    void runFailure(const QString& text) override;

private:
    const QLoggingCategory& category() const;

    bool m_hotFolder = false;
};
