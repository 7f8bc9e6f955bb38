#pragma once

#include <QObject>

#include <functional>

class Browser;

/// The one protocol for waiting on a page: `pageLoading` is set just before a navigation or a form is
/// sent, and cleared first thing by every completed document. A wait handles window events until then,
/// bounded by the page-wait limit so that an unattended run never hangs for ever.
class PageWaiter : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutSeconds = 60;

    explicit PageWaiter(Browser& browser, QObject* parent = nullptr);

    /// Seconds after which a wait ends as if the page had completed.
    void setTimeoutSeconds(int seconds);
    int timeoutSeconds() const { return m_timeoutSeconds; }
    /// Reads a limit given as text ("save"/"pagetimeout"): missing or not a positive number means 60.
    static int timeoutFromText(const QString& text);

    bool pageLoading() const { return m_pageLoading; }
    void setPageLoading(bool loading) { m_pageLoading = loading; }

    /// Handles window events while `pageLoading` is set, until a document completes, the limit passes
    /// or `cancelled` (asked after every event) says so. Returns false when it ended for another reason
    /// than a completed page.
    bool waitForPage(const std::function<bool()>& cancelled = {});

Q_SIGNALS:
    /// Emitted for every completed document, after `pageLoading` has been cleared: the rest of the
    /// document-complete handling (page inspection) hangs off this.
    void documentCompleted();

private:
    void onDocumentComplete();

    bool m_pageLoading = false;
    int m_timeoutSeconds = DefaultTimeoutSeconds;
};
