#pragma once

#include "core/TimeLimit.h"
#include "execution/page/Browser.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

/// The one protocol for waiting on a page: `pageLoading` is set just before a navigation or a form is
/// sent, and a wait reacts to the page's events until the page has come, bounded by the page-wait limit
/// so that an unattended run never hangs for ever. One wait at a time: a wait started while another
/// is on is refused (it ends at once as Cancelled).
///
/// A wait belongs to its navigation. Setting `pageLoading` arms it, and only a document whose
/// navigation was asked for after that ends it (or one that nobody asked for, as a person's click): a
/// page given up on earlier, completing late, never ends a later wait. A wait that runs into its limit
/// stops the page's loading, so nothing abandoned lingers.
class PageWaiter : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutSeconds = 60;
    /// How long a sent form has to start a navigation or a request before it counts as not sent.
    static constexpr int SubmitGraceMs = 2000;
    /// How often a wait for the answer to the page's own request asks the page.
    static constexpr int AnswerPollMs = 25;

    enum class End {
        Completed,   ///< the page came (or the page's own request was answered)
        LoadFailed,  ///< the page came as an error (detail says which)
        TimedOut,    ///< the limit passed first
        Cancelled,   ///< `cancelled` said so
        NothingSent, ///< after a sent form: neither a navigation nor a request began in the grace time
    };
    Q_ENUM(End)
    struct Wait
    {
        End end = End::Completed;
        QString detail;          ///< for LoadFailed: the page's address and the error
        bool pageStayed = false; ///< Completed by the answer to the page's own request: no new document
    };

    explicit PageWaiter(Browser& browser, QObject* parent = nullptr);

    /// Seconds after which a wait gives up on its page.
    void setTimeoutSeconds(int seconds);
    int timeoutSeconds() const { return m_timeoutSeconds; }
    /// Reads a limit given as text ("save"/"pagetimeout"): missing or not a positive number means 60.
    static int timeoutFromText(const QString& text);

    /// A wait is armed (see the class comment; PageWaiterArming arms it).
    bool pageLoading() const { return m_pageLoading; }

    /// How a wait ends, handed to its starter.
    using Done = std::function<void(const Wait&)>;

    /// While `pageLoading` is set, waits until the document of a navigation begun since then completes,
    /// the limit passes or `cancelled` (asked whenever the page reports, and at recheck()) says so.
    void startDocumentWait(std::function<bool()> cancelled, Done done);
    /// The same after a form was sent: when the form starts a navigation, its document; when the page
    /// sends the form by a request of its own and stays, the request's answer; when it starts neither
    /// within the grace time (or the limit, when that is shorter), NothingSent at once.
    void startSubmitWait(std::function<bool()> cancelled, Done done);
    /// For steps that do not wait for a page (a link clicked, a field whose page script moves on):
    /// gives a navigation that they start `graceMs` to begin, and one that began since the last wait
    /// ended the limit to complete. Completed at once when nothing begins within the grace time.
    void startNavigationWait(int graceMs, Done done);
    /// Asks the wait's `cancelled` again: a stop was asked for.
    void recheck();
    bool isWaiting() const { return m_active.has_value(); }

Q_SIGNALS:
    /// Emitted for every completed document, after `pageLoading` has been cleared when that document
    /// ends the wait: the rest of the document-complete handling (page inspection) hangs off this.
    void documentCompleted();

private:
    friend struct PageWaiterArming;
    /// Setting it arms a wait (see the class comment); clearing it disarms.
    void setPageLoading(bool loading);

    enum class Mode { Document, Submit, StartedNavigation };
    struct Active
    {
        Mode mode = Mode::Document;
        std::function<bool()> cancelled;
        Done done;
        bool limitPassed = false;
        bool gracePassed = false;
        bool asking = false; ///< the page is being asked whether its own request was answered
    };
    void startWait(Mode mode, std::function<bool()> cancelled, Done done, int graceMs);
    void evaluate();
    void evaluateStartedNavigation();
    void askForAnswer(bool atLimit);
    void giveUp();
    void finish(Wait wait);
    void onDocumentComplete();

    Browser& m_browser;
    bool m_pageLoading = false;
    bool m_begunSinceWaitEnded = false; ///< a navigation of the top-level document, since the latest wait
    bool m_completedSinceBegun = false; ///< a document completed after the latest navigation began
    quint64 m_armedAfter = 0;           ///< Browser::navigationsAsked() when the wait was armed
    bool m_navigationSinceArmed = false;
    bool m_requestSinceArmed = false;
    PageLoad m_arrived; ///< how the document that ended the wait ended
    int m_timeoutSeconds = DefaultTimeoutSeconds;
    std::optional<Active> m_active;
    TimeLimit m_limit;
    TimeLimit m_grace;
    QTimer m_poll; ///< asks the page while its own request is out; sees a load end on the page
};
