/*
 * Answers the page's dialogs in place of a person and reports each answer through
 * dialogAnswered(), or hands them to the base class while answering is off. The switch is read
 * anew at each dialog, so it can change between two dialogs of one page. Console messages take a
 * separate path: first the tap, then the logging category.
 */
#include "execution/page/AnsweringPage.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

// Off by default, critical messages included: a page's console is the page's business.
Q_LOGGING_CATEGORY(lcPageConsole, "quillan.page.console", QtFatalMsg)

// The engine asks whether to leave a page with unsaved changes as a confirm with this text of its own
// (the page's own text is not shown by browsers any more).
QString leaveQuestion()
{
    // Context and text must equal the engine's own, since the result is compared with the message.
    // Where they differ, the question is still answered OK but reported as Confirm instead of
    // Leave.
    return QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace

AnsweringPage::AnsweringPage(QObject* parent) : QWebEnginePage(parent) {}

void AnsweringPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_answersDialogs) {
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
        return;
    }
    Q_EMIT dialogAnswered({PageDialog::Kind::Alert, msg, {}});
}

bool AnsweringPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_answersDialogs)
        return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    const bool leave = msg == leaveQuestion();
    // A Leave is reported without text, because the words are the engine's and not the page's.
    Q_EMIT dialogAnswered(
        {leave ? PageDialog::Kind::Leave : PageDialog::Kind::Confirm, leave ? QString() : msg, {}});
    return true;
}

bool AnsweringPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                     const QString& defaultValue, QString* result)
{
    if (!m_answersDialogs)
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    // The default text has to be handed over here: returning true alone says OK but gives the page
    // no text.
    if (result)
        *result = defaultValue;
    Q_EMIT dialogAnswered({PageDialog::Kind::Prompt, msg, defaultValue});
    return true;
}

void AnsweringPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                             int lineNumber, const QString& sourceID)
{
    if (m_consoleTap && m_consoleTap(message))
        return;
    const QByteArray source = sourceID.toUtf8();
    // Built by hand so that the log names the page's script and line as the source. The logger
    // keeps only the pointer, so `source` must outlive it, and it does not ask whether the
    // category is on, hence the check at each level.
    const QMessageLogger logger(source.constData(), lineNumber, nullptr, lcPageConsole().categoryName());
    switch (level) {
    case InfoMessageLevel:
        if (lcPageConsole().isInfoEnabled())
            logger.info().noquote() << message;
        break;
    case WarningMessageLevel:
        if (lcPageConsole().isWarningEnabled())
            logger.warning().noquote() << message;
        break;
    case ErrorMessageLevel:
        if (lcPageConsole().isCriticalEnabled())
            logger.critical().noquote() << message;
        break;
    }
}
