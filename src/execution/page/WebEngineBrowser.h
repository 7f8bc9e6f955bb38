#pragma once

#include "execution/page/AnsweringPage.h"
#include "execution/page/AskedNavigations.h"
#include "execution/page/Browser.h"
#include "execution/page/PageScripts.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class PageRequestWatch;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEnginePage;

/// The browser on Qt WebEngine. It drives a page that it does not own: the main window's view's page,
/// or an offscreen page made by createOffscreenPage().
///
/// Each page operation is one script run in the application world, where the page's own scripts
/// cannot reach it, its answer bounded in time by callTimeout(). No answer in time, an exception, a
/// page that went away or a refusal by the page all count as failure.
///
/// Status texts (statusTextChanged): the address of the link under the pointer while there is one;
/// otherwise the loading state: "Loading page..." from the start of a load, "Done" when it completed,
/// "Page could not be loaded" when it failed.
class WebEngineBrowser : public Browser
{
    Q_OBJECT
public:
    static constexpr int DefaultCallTimeoutMs = 10000;
    /// How long an operation waits at most for the animation frames and timeouts that the page asked
    /// for after the operation before, and how often it looks.
    static constexpr int ReactionWaitLimitMs = 100;
    static constexpr int ReactionPollMs = 4;

    static const QString LoadingText;
    static const QString DoneText;
    static const QString FailedText;

    explicit WebEngineBrowser(AnsweringPage* page, QObject* parent = nullptr);
    ~WebEngineBrowser() override;

    /// A page without a view, for runs without a window. It counts as visible to the engine, which
    /// would otherwise treat it as a page in a background tab.
    static std::unique_ptr<AnsweringPage> createOffscreenPage();

    QWebEnginePage* page() const;

    /// Longest wait for the page's answer to one operation.
    void setCallTimeout(int milliseconds) { m_callTimeoutMs = milliseconds; }
    int callTimeout() const { return m_callTimeoutMs; }

    /// Accepts a certificate that the system does not trust when its SHA-256 fingerprint is one of
    /// these; every other certificate error refuses its page, nothing sent.
    void setTrustedCertificates(const QList<QByteArray>& fingerprints)
    {
        m_trustedCertificates = fingerprints;
    }

    /// What a status bar would show now.
    QString statusText() const;

    /// Blanks around the address are dropped; it must then be a valid absolute address with a scheme
    /// (nothing is guessed; an http or https address needs a host), or nothing is loaded and the
    /// answer is false.
    bool navigate(const QString& address) override;
    QString locationUrl() const override;
    PageLoad lastLoad() const override { return m_lastLoad; }
    void stopLoading() override;
    bool isLoading() const override;
    void setAnswersDialogs(bool answers) override;

    std::optional<QStringList> formNames() override;
    std::optional<QList<PageElement>> formElements(const FormKey& form) override;
    std::optional<QStringList> links() override;
    PageInventory inspectPage() override;
    std::optional<QStringList> optionTexts(const FormKey& form, const QString& element) override;

    bool pageRequestAnswered() override;
    SentForm lastSentForm() const override { return m_lastSentForm; }
    quint64 navigationsAsked() const override { return m_navigations.asked(); }
    PageMiss lastMiss() const override { return m_lastMiss; }

    void act(const PageAction& action, QObject* context, std::function<void(bool)> done) override;
    void readFormElements(const FormKey& form, QObject* context,
                          std::function<void(std::optional<QList<PageElement>>)> done) override;
    void askPageRequestAnswered(QObject* context, std::function<void(bool)> done) override;
    void readRefusal(const SentForm& form, const QStringList& filledFields, const QString& errorMarks,
                     QObject* context, std::function<void(PageRefusal)> done) override;

private:
    /// Runs one page script; `done` gets its answer when the page answered {ok: true}, or nothing.
    void callAsync(const QString& script, QObject* context,
                   std::function<void(std::optional<QVariantMap>)> done);
    /// callAsync(), its answer waited for on the spot.
    std::optional<QVariantMap> call(const QString& script);
    /// callAsync() with the page's answer as it came (nothing when none came).
    void callPage(const QString& script, QObject* context,
                  std::function<void(const std::optional<QVariant>&)> done);
    /// The script of `action`, its browser-side part done (a sending or a click is announced).
    QString startAction(const PageAction& action);
    /// Runs the script that `operation` makes once the page's reactions to the operation before have
    /// run: with `gate`, tried again shortly while some are due, up to ReactionWaitLimitMs from
    /// `startedMs` (on m_clock); `done` gets the answer as callAsync() gives it.
    void callAfterReactions(std::function<QString()> operation, QObject* context,
                            std::function<void(std::optional<QVariantMap>)> done,
                            const PageScripts::ReactionGate& gate, qint64 startedMs);
    /// Reads the page's answer to a call (nothing: none came) and notes why it failed.
    std::optional<QVariantMap> takeAnswer(const std::optional<QVariant>& answer);
    void setLoadingText(const QString& text);
    void onLinkHovered(const QString& url);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onNavigationRequested(QWebEngineNavigationRequest& request);
    void onRendererEnded(int status, int exitCode);
    void watchPageRequests(bool watch);
    void onCertificateError(const QWebEngineCertificateError& error);

    QPointer<AnsweringPage> m_page;
    std::unique_ptr<PageRequestWatch> m_requestWatch;
    bool m_watchingRequests = false;
    QList<QUrl> m_pageRequests; ///< with a body, sent by the page itself since the latest form was sent
    AskedNavigations m_navigations;
    QElapsedTimer m_clock; ///< for AskedNavigations and the wait for a page's reactions
    PageLoad m_lastLoad;
    QString m_rendererEnded; ///< why the renderer ended, since the latest load began
    QUrl m_navigatingTo;     ///< where the top-level document is going, until its load ends
    PageMiss m_lastMiss;
    SentForm m_lastSentForm;
    std::optional<double> m_reactionMark; ///< of the latest operation on the current document
    int m_callTimeoutMs = DefaultCallTimeoutMs;
    QString m_loadingText;
    QString m_hoveredUrl;
    QList<QByteArray> m_trustedCertificates;
    QUrl m_refusedCertificateUrl; ///< the latest refused, with its fingerprint, for the load's message
    QString m_refusedCertificate;
};
