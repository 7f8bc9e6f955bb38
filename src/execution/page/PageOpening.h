#pragma once

#include <QString>

#include <functional>

class Browser;
class PageWaiter;
class QObject;

/// The one way to open an address and wait for its page, for every user of the browser: the runner,
/// the check, page inspection and the generator. The wait is armed before the navigation starts, so
/// that a page that completes at once still ends it.
namespace PageOpening {

enum class End {
    PageCame,   ///< the page is there
    NotOpened,  ///< the address cannot be opened at all: nothing is loading
    LoadFailed, ///< the page came as an error
    TimedOut,   ///< it did not come within the page-wait limit, and its loading was stopped
    Cancelled,  ///< `cancelled` ended the wait
};

struct Opening
{
    End end = End::PageCame;
    /// Why the page did not come, as a run's messages say it; empty when it came.
    QString failure;
    /// A document is there, also as an error page.
    bool documentCame() const { return end == End::PageCame || end == End::LoadFailed; }
};

/// Opens `address` and waits for its page; `cancelled` is asked whenever the page reports and when the
/// waiter is asked to recheck(). An address that cannot be opened at all is told to `done` before this
/// returns, so that a run goes on from it in the same step; any other end comes later. Nothing comes
/// once `context` is gone.
void start(Browser& browser, PageWaiter& waiter, const QString& address, std::function<bool()> cancelled,
           QObject* context, std::function<void(Opening)> done);

/// start(), waited for on the spot: only where a person waits anyway (page inspection, the generator,
/// the check).
Opening open(Browser& browser, PageWaiter& waiter, const QString& address,
             const std::function<bool()>& cancelled = {});

} // namespace PageOpening
