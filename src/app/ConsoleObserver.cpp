#include "ConsoleObserver.h"

#include "ConsoleText.h"

#include "core/BoundedText.h"
#include "execution/run/RunReport.h"

#include <QByteArray>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    ConsoleText::printLine(stream, text);
}

} // namespace

ConsoleObserver::ConsoleObserver(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

void ConsoleObserver::progressChanged(int done, int passCount)
{
    writeLine(m_out, QStringLiteral("Executed: %1 / %2").arg(done).arg(passCount));
}

void ConsoleObserver::errorCountChanged(int errors)
{
    // Only the final count is printed; the label's intermediate states stay in the window.
    m_errors = errors;
}

QString ConsoleObserver::errorLabel() const
{
    return QStringLiteral("Error: %1").arg(m_earlierErrors + m_errors);
}

void ConsoleObserver::runEnded(const RunReport& report)
{
    Q_UNUSED(report)
    // A task of a split data file makes several runs, one a share, and counts the errors of all.
    m_earlierErrors += m_errors;
    m_errors = 0;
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
    // Whether the record may have reached the server: sending it again from "error.txt" may then
    // send it twice.
    QString what;
    QString sending;
    switch (report.outcome) {
    case PassOutcome::RefusedBySite: // its reason says so
        sending =
            QStringLiteral(" (the site answered and stored nothing: correct the record and send it again)");
        break;
    case PassOutcome::Refused:
        what = QStringLiteral("refused: ");
        if (report.earlierFormLeft)
            sending = QStringLiteral(" (a form of this pass had left the browser)");
        break;
    default:
        what = QStringLiteral("did not go through: ");
        if (report.formLeft)
            sending = QStringLiteral(" (the form left the browser: sent, the answer failed)");
        else if (report.earlierFormLeft)
            sending = QStringLiteral(" (the form never left the browser; an earlier form of this pass did)");
        else
            sending = QStringLiteral(" (the form never left the browser)");
        break;
    }
    writeLine(m_err, QStringLiteral("%1: %2%3%4")
                         .arg(where, what, boundedText(report.reason, ShownMessageChars), sending));
}
