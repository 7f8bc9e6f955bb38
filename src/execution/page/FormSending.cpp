/*
 * Sends a form in two stages: ElementWait tries the sending until it succeeds or is given up, then
 * PageWaiter waits for what follows, and both outcomes become one Sending. The waiter is armed
 * before the first try and must be disarmed when nothing went out. The callbacks hold the browser
 * and the waiter by reference, so both must outlive the sending; the context is held weakly and
 * silences `done` once it is gone.
 */
#include "execution/page/FormSending.h"

#include "core/EventPump.h"
#include "execution/page/Browser.h"
#include "execution/page/ElementWait.h"
#include "execution/page/FormKey.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/PageWaiterArming.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace FormSending {

void start(Browser& browser, PageWaiter& waiter, ElementWait& elementWait, const PageAction& submit,
           std::function<bool()> cancelled, Options options, QObject* context,
           std::function<void(Sending)> done)
{
    const bool readButtons = options.readButtons;
    const bool followOnceSent = options.followOnceSent;
    // Shared because the names are read in one callback and handed over in a later one, after
    // start() has returned. It stays without a value when the names were not asked for.
    auto buttons = std::make_shared<std::optional<QStringList>>();
    const QPointer<QObject> target(context);
    // One try at sending. ElementWait gets it as a function so that it can be repeated; `sent`
    // must be told the result of each try.
    const auto sendNow = [&browser, submit, readButtons, buttons, target](std::function<void(bool)> sent) {
        const auto sendIt = [&browser, submit, target, sent] { browser.act(submit, target.data(), sent); };
        if (!readButtons) {
            sendIt();
            return;
        }
        // The names have to be read before the form goes out, since the page may be replaced
        // afterwards. A repeated try reads them afresh.
        browser.readFormElements(submit.form, target.data(),
                                 [buttons, sendIt, sent](const std::optional<QList<PageElement>>& elements) {
                                     if (!elements) {
                                         sent(false); // the miss says whether the form is there yet
                                         return;
                                     }
                                     QStringList names;
                                     for (const PageElement& element : *elements) {
                                         // Image buttons count too: the page script reports their
                                         // type as "submit".
                                         if (element.type == QLatin1String("submit"))
                                             names.append(element.name);
                                     }
                                     *buttons = names;
                                     sendIt();
                                 });
    };
    // Armed before the form goes out, so that a page that completes at once still ends the wait.
    PageWaiterArming::arm(waiter);
    elementWait.start(
        sendNow, cancelled, context,
        [&waiter, cancelled, followOnceSent, buttons, target, done = std::move(done)](bool sent) {
            if (!target)
                return;
            if (!sent) {
                PageWaiterArming::disarm(waiter); // nothing was sent, so no page will come
                // The failed try does not say why it ended, so `cancelled` is asked once more to
                // tell a stop from a missing form. It may be empty, hence the check before the
                // call.
                done({cancelled && cancelled() ? End::Cancelled : End::NotThere, {}, {}});
                return;
            }
            // An empty function leaves this wait nothing to ask, so with followOnceSent a stop no
            // longer cuts it short.
            waiter.startSubmitWait(followOnceSent ? std::function<bool()>() : cancelled,
                                   [buttons, target, done](const PageWaiter::Wait& wait) {
                                       if (!target)
                                           return;
                                       // PageCame is only a starting value, since each case below
                                       // sets the end. The names go along whatever the end is.
                                       Sending sending{End::PageCame, {}, *buttons};
                                       switch (wait.end) {
                                       case PageWaiter::End::Completed:
                                           // A completed wait has two meanings: with pageStayed
                                           // the answer went to the page's own request, otherwise
                                           // a new page opened.
                                           sending.end =
                                               wait.pageStayed ? End::RequestAnswered : End::PageCame;
                                           break;
                                       case PageWaiter::End::LoadFailed:
                                           sending.end = End::LoadFailed;
                                           sending.detail = wait.detail;
                                           break;
                                       case PageWaiter::End::TimedOut:
                                           sending.end = End::TimedOut;
                                           break;
                                       case PageWaiter::End::NothingSent:
                                           sending.end = End::NothingSent;
                                           break;
                                       case PageWaiter::End::Cancelled:
                                           sending.end = End::Cancelled;
                                           break;
                                       }
                                       done(sending);
                                   });
        });
}

Sending send(Browser& browser, PageWaiter& waiter, ElementWait& elementWait, const FormKey& form,
             const QString& button, const std::function<bool()>& cancelled, Options options)
{
    // Lives as long as this call, so a callback that comes after send() has returned finds its
    // target gone and does nothing.
    QObject context;
    return EventPump::await<Sending>([&](std::function<void(Sending)> done) {
        start(browser, waiter, elementWait, PageAction::submitForm(form, button), cancelled, options,
              &context, std::move(done));
    });
}

} // namespace FormSending
