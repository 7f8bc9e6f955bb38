/*
 * Opens an address and turns the way its wait ended into an Opening with a message for people. The
 * waiter is armed, the browser navigates, and the waiter's callback reports the end; a refused
 * address ends at once instead. The callback holds the waiter by reference, so it must outlive the
 * wait.
 */
#include "execution/page/PageOpening.h"

#include "core/BoundedText.h"
#include "core/EventPump.h"
#include "execution/page/Browser.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/PageWaiterArming.h"

#include <QObject>
#include <QPointer>

namespace PageOpening {

void start(Browser& browser, PageWaiter& waiter, const QString& address, std::function<bool()> cancelled,
           QObject* context, std::function<void(Opening)> done)
{
    PageWaiterArming::arm(waiter);
    if (!browser.navigate(address)) {
        PageWaiterArming::disarm(waiter); // nothing is loading: waiting would only run into the limit
        // Trimmed and shortened for the message only; the browser got the address as it was given.
        done({End::NotOpened,
              QStringLiteral("the address cannot be opened: %1").arg(boundedText(address.trimmed()))});
        return;
    }
    // Held weakly, so that the callback can tell when whoever asked is gone and drop the result.
    const QPointer<QObject> target(context);
    waiter.startDocumentWait(std::move(cancelled), [&waiter, address, target,
                                                    done = std::move(done)](const PageWaiter::Wait& wait) {
        if (!target)
            return;
        switch (wait.end) {
        case PageWaiter::End::Completed:
        case PageWaiter::End::NothingSent: // only after a sent form
            done({End::PageCame, {}});
            return;
        // Still counts as a document that came, unlike the time-out and the cancelling below.
        case PageWaiter::End::LoadFailed:
            done({End::LoadFailed, QStringLiteral("the page could not be loaded: %1").arg(wait.detail)});
            return;
        case PageWaiter::End::TimedOut:
            done({End::TimedOut, QStringLiteral("the page did not come within %1 s: %2")
                                     .arg(waiter.timeoutSeconds())
                                     .arg(boundedText(address.trimmed()))});
            return;
        case PageWaiter::End::Cancelled:
            break;
        }
        done({End::Cancelled, QStringLiteral("the wait for the page was ended")});
    });
}

Opening open(Browser& browser, PageWaiter& waiter, const QString& address,
             const std::function<bool()>& cancelled)
{
    // Ends with this call, so a late report finds no target and is dropped.
    QObject context;
    return EventPump::await<Opening>([&](std::function<void(Opening)> done) {
        start(browser, waiter, address, cancelled, &context, std::move(done));
    });
}

} // namespace PageOpening
