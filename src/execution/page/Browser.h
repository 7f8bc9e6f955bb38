#pragma once

#include "execution/page/FormKey.h"
#include "execution/page/PageAction.h"
#include "execution/page/PageDialog.h"
#include "execution/page/SentForm.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// One control of a form as the page reports it.
struct PageElement
{
    QString type;
    QString name;
};

/// What page inspection lists of a document, read in one go. A part is missing when it could not be
/// read (no document, no first form); the others are there all the same.
struct PageInventory
{
    std::optional<QStringList> formNames;
    std::optional<QList<PageElement>> firstFormElements;
    std::optional<QStringList> links;
};

/// How a load of the top-level document ended.
struct PageLoad
{
    enum class End {
        Loaded,  ///< the document is there
        Failed,  ///< no answer, an error answer (HTTP 400 and up) or a broken one; an error page shows
        Stopped, ///< stopped or replaced before it ended: no document of its own
    };
    End end = End::Loaded;
    QString url;
    QString error; ///< why it failed, in words for messages ("HTTP 500", "the server refused the connection")
    /// It failed before any connection to the server was made, so nothing of it reached the server.
    bool noConnection = false;
};

/// Why the latest page operation failed, read right after it.
struct PageMiss
{
    /// Its form, element or link is not on the page (or not yet): the rest of a failure is a refusal.
    bool notThere = false;
    /// How long the page has made no change (its document changed, or it finished loading), in
    /// milliseconds; empty when the page cannot tell.
    std::optional<qint64> quietMs;
    /// How many of its own requests (fetch, XMLHttpRequest) the page has in flight.
    int requestsInFlight = 0;
    /// In how many milliseconds the page's next timer is due; empty when it has none or cannot tell.
    std::optional<qint64> nextTimerMs;
};

/// Whether the page that answered a form shows that form again with the site's error marks: the site
/// refused what it was sent.
struct PageRefusal
{
    bool refused = false;
    QString words; ///< the page's own words beside the marks
    /// The error marks (CSS selectors) are no valid list: nothing could be looked for.
    bool marksInvalid = false;
};

/// The embedded browser as the runner, page inspection and the generator see it.
///
/// Changes to the page go through act() alone, which answers asynchronously, exactly once and bounded in
/// time, and never before the call returns; an answer whose `context` is gone is dropped. A caller where
/// a person waits anyway waits for that answer with actAndWait(). The readers of the page answer on the
/// spot.
/// Every operation reports failure (no such form, element, option or link; a value the element refuses;
/// no page) as false or an empty optional, so that callers can skip their step silently.
/// Values reach the page JSON-encoded; numbers and truth values are converted before they go in.
class Browser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    /// Starts loading the address and returns at once; false when loading cannot start (no usable address).
    virtual bool navigate(const QString& address) = 0;
    /// Address of the top-level document.
    virtual QString locationUrl() const = 0;
    /// How the latest load of the top-level document ended; read it when documentComplete() comes.
    virtual PageLoad lastLoad() const = 0;
    /// Stops loading the top-level document, so that a page given up on cannot complete later.
    virtual void stopLoading() = 0;
    /// The top-level document is loading.
    virtual bool isLoading() const = 0;
    /// While on, the page's JavaScript dialogs are answered without a person (see PageDialog) and
    /// reported by dialogAnswered(); while off, they are shown as a browser shows them.
    virtual void setAnswersDialogs(bool answers) = 0;

    /// Names of all forms in document order (an unnamed form gives an empty name).
    virtual std::optional<QStringList> formNames() = 0;
    /// Controls of one form in document order, each submit button among them (an image button too) as
    /// type "submit" with its name, as a submit line names the button it presses.
    virtual std::optional<QList<PageElement>> formElements(const FormKey& form) = 0;
    /// Addresses (href) of all links of the page in document order.
    virtual std::optional<QStringList> links() = 0;
    /// The form names, the first form's controls and the links at once: one answer from the page for
    /// all three, which matters on pages with thousands of controls.
    virtual PageInventory inspectPage() = 0;
    /// The texts of a list's options as the page shows them, in order.
    virtual std::optional<QStringList> optionTexts(const FormKey& form, const QString& element) = 0;

    /// Whether the page has had an answer to a request that carries a body (as a form's data does) and
    /// that it sent by itself (fetch, XMLHttpRequest, beacon) since the latest form was sent.
    virtual bool pageRequestAnswered() = 0;
    /// The form that the latest sending (PageAction::submitForm()) sent; empty when it sent none.
    virtual SentForm lastSentForm() const = 0;
    /// How many navigations this browser was asked for so far (navigate(), a form sent, a link clicked).
    virtual quint64 navigationsAsked() const = 0;
    /// Why the latest operation failed.
    virtual PageMiss lastMiss() const = 0;

    /// Does what `action` says; `done` gets true when the page did it, or false (lastMiss() tells why).
    virtual void act(const PageAction& action, QObject* context, std::function<void(bool)> done) = 0;
    /// formElements(), answered to `done`.
    virtual void readFormElements(const FormKey& form, QObject* context,
                                  std::function<void(std::optional<QList<PageElement>>)> done) = 0;
    /// Whether the page shows `form` again (same name, id or action, and holding every control named in
    /// `filledFields`) and anything on it matches `errorMarks`, CSS selectors of what a site draws beside
    /// a value it refuses; only marks that are visible count, and only with text unless they are controls.
    virtual void readRefusal(const SentForm& form, const QStringList& filledFields, const QString& errorMarks,
                             QObject* context, std::function<void(PageRefusal)> done) = 0;
    /// pageRequestAnswered(), answered to `done`.
    virtual void askPageRequestAnswered(QObject* context, std::function<void(bool)> done) = 0;

Q_SIGNALS:
    /// Raised for every completed document, also one that failed to load or was stopped (lastLoad()).
    void documentComplete();
    /// A navigation of the top-level document begins (redirects within one are not counted). `asked`
    /// is the count of navigationsAsked() that asked for it, or a new count for one that nobody here
    /// asked for (a person's click, a page that moves on by itself). A wait can tell by it whether
    /// the navigation began before or after the wait did, even though the engine reports it later.
    void navigationStarted(quint64 asked);
    /// The page sends a request with a body by itself (fetch, XMLHttpRequest, beacon).
    void pageRequestStarted();
    /// What a status bar would show: the hovered link's address, or the loading state.
    void statusTextChanged(const QString& text);
    /// A dialog of the page was answered (while answering dialogs is on).
    void dialogAnswered(const PageDialog& dialog);
};
