#pragma once

#include "execution/page/PageDialog.h"

#include <QWebEnginePage>

#include <functional>

/// The page that Quillan drives. While it answers dialogs (during a run) no JavaScript dialog waits
/// for a person: an alert is closed, a confirm answered OK, a prompt given its default text, and a page
/// with unsaved changes is left; each answer is reported. Otherwise the dialogs are shown as a browser
/// shows them (by the view that shows the page; a page without a view answers as the engine does).
///
/// The page's console never reaches stderr: it goes to the logging category "quillan.page.console",
/// which is off unless switched on (QT_LOGGING_RULES="quillan.page.console=true").
class AnsweringPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit AnsweringPage(QObject* parent = nullptr);

    void setAnswersDialogs(bool answers) { m_answersDialogs = answers; }
    /// Sees every console message first; one it takes (returns true for) is the program's own and
    /// reaches no log. An empty tap takes none.
    void setConsoleTap(std::function<bool(const QString& message)> tap) { m_consoleTap = std::move(tap); }

Q_SIGNALS:
    void dialogAnswered(const PageDialog& dialog);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    bool m_answersDialogs = false;
    std::function<bool(const QString&)> m_consoleTap;
};
