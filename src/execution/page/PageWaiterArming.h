#pragma once

#include "execution/page/PageWaiter.h"

/// Arms and disarms a page wait (PageWaiter's `pageLoading`). Only the ways to move the page and wait
/// for it (PageOpening, FormSending) arm it, each just before it asks the page to move, and the waiter's
/// own tests: anyone else would arm it around a move of their own making, out of step with the wait.
struct PageWaiterArming
{
    static void arm(PageWaiter& waiter) { waiter.setPageLoading(true); }
    static void disarm(PageWaiter& waiter) { waiter.setPageLoading(false); }
};
