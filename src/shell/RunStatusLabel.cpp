/*
 * Keeps a label's text in step with two sources, the browser's status text and the runner's
 * running state. Each signal stores its own part and then has show compose the whole text anew, so
 * the order in which they arrive does not matter.
 */
#include "shell/RunStatusLabel.h"

#include "core/BoundedText.h"
#include "execution/page/Browser.h"
#include "execution/run/ScriptRunner.h"

#include <QLabel>

QString RunStatusLabel::stopHint()
{
    return QStringLiteral("Esc stops the run.");
}

void RunStatusLabel::install(QLabel* label, Browser& browser, ScriptRunner& runner)
{
    auto* status = new RunStatusLabel(label);
    // Read once here, because the signal reports only later changes and a run may already be
    // going.
    status->m_running = runner.isRunning();
    connect(&browser, &Browser::statusTextChanged, status, [status](const QString& text) {
        status->m_status = text;
        status->show();
    });
    connect(&runner, &ScriptRunner::runningChanged, status, [status](bool running) {
        status->m_running = running;
        status->show();
    });
    status->show();
}

RunStatusLabel::RunStatusLabel(QLabel* label) : QObject(label), m_label(label) {}

void RunStatusLabel::show()
{
    // The hint first, so that a long address of the page's own status cannot push it out of sight.
    const QString status = boundedText(m_status);
    if (m_running)
        m_label->setText(status.isEmpty() ? stopHint() : stopHint() + QLatin1Char(' ') + status);
    else
        m_label->setText(status);
}
