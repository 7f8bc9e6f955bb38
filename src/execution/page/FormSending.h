#pragma once

#include "execution/page/PageAction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Browser;
class ElementWait;
struct FormKey;
class PageWaiter;
class QObject;

/// The one way to send a form and wait for what follows, for every user of the browser: the runner and
/// the generator's walk.
///
/// A form that the page builds late is waited for (ElementWait); a sending that did not happen is seen
/// at once; a form that the page sends by a request of its own counts once that request is answered.
namespace FormSending {

enum class End {
    PageCame,        ///< the sending opened a page, which is there
    RequestAnswered, ///< the page sent the form by its own request and stays, with the answer in it
    NotThere,        ///< the form is not on the page: nothing was sent
    NothingSent,     ///< the page held the sending back, or its request sent nothing
    LoadFailed,      ///< the form went out, and its page came as an error (detail says which)
    TimedOut,        ///< the form went out, and no answer came within the page-wait limit
    Cancelled,       ///< `cancelled` ended the wait
};

struct Sending
{
    End end = End::PageCame;
    QString detail; ///< for LoadFailed: the page's address and the error
    /// When asked for: the names of the form's submit controls as they were just before it went out.
    std::optional<QStringList> buttons;
    /// The form went out: the server may have it.
    bool wentOut() const
    {
        return end == End::PageCame || end == End::RequestAnswered || end == End::LoadFailed ||
               end == End::TimedOut;
    }
};

struct Options
{
    /// A form that went out is followed to its page even when `cancelled` says to stop, so that its
    /// record is known to be sent.
    bool followOnceSent = false;
    /// The sending gets the names of the form's submit controls as they were just before it went out.
    bool readButtons = false;
};

/// Does `submit`, a PageAction::submitForm(), and waits for what follows. `cancelled` is asked while
/// the form is looked for and, unless `options.followOnceSent`, also while a form that went out is
/// waited for. `done` gets the sending once it has ended; nothing comes once `context` is gone.
void start(Browser& browser, PageWaiter& waiter, ElementWait& elementWait, const PageAction& submit,
           std::function<bool()> cancelled, Options options, QObject* context,
           std::function<void(Sending)> done);

/// start(), waited for on the spot: only where a person waits anyway (the generator's walk).
Sending send(Browser& browser, PageWaiter& waiter, ElementWait& elementWait, const FormKey& form,
             const QString& button, const std::function<bool()>& cancelled, Options options = {});

} // namespace FormSending
