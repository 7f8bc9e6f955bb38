#include "ConsoleObserver.h"

#include "ConsoleText.h"

#include "execution/BoundedText.h"
#include "execution/RunReport.h"

#include <QByteArray>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    ConsoleText::printLine(stream, text);
}

} // namespace

ConsoleObserver::ConsoleObserver(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

void ConsoleObserver::progressChanged(const QString& text)
{
    writeLine(m_out, text);
}

void ConsoleObserver::errorLabelChanged(const QString& text)
{
    // Only the final count is printed; the label's intermediate states stay in the window.
    m_errorLabel = text;
}

void ConsoleObserver::showError(const QString& title, const QString& text)
{
    Q_UNUSED(title)
    writeLine(m_err, boundedText(text, ShownMessageChars));
}

void ConsoleObserver::runMessage(const QString& text)
{
    // One readable line, whatever the script or the page put into it.
    writeLine(m_err, boundedText(text, ShownMessageChars));
}

void ConsoleObserver::passEnded(const PassReport& report)
{
    if (!report.failed())
        return;
    QString where = QStringLiteral("Pass %1").arg(report.pass);
    if (report.dataLine > 0)
        where += QStringLiteral(", data file line %1").arg(report.dataLine);
    else if (!report.dataFile.isEmpty())
        where += QStringLiteral(", no record left");
    where += QStringLiteral(", script line %1").arg(report.scriptLine);
    const bool refused = report.outcome == PassOutcome::Refused;
    // Whether the record may have reached the server: sending it again from "error.txt" may then
    // send it twice.
    QString sending;
    if (report.formLeft)
        sending = refused ? QStringLiteral(" (a form of this pass had left the browser)")
                          : QStringLiteral(" (the form left the browser: sent, the answer failed)");
    else if (!refused)
        sending = QStringLiteral(" (the form never left the browser)");
    writeLine(m_err,
              QStringLiteral("%1: %2: %3%4")
                  .arg(where, refused ? QStringLiteral("refused") : QStringLiteral("did not go through"),
                       boundedText(report.reason, ShownMessageChars), sending));
}
