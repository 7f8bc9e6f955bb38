/*
 * Turns the browser's asynchronous answer into a return value by handling events until `done` is
 * called.
 */
#include "execution/page/ActAndWait.h"

#include "core/EventPump.h"
#include "execution/page/Browser.h"
#include "execution/page/PageAction.h"

bool actAndWait(Browser& browser, const PageAction& action)
{
    return EventPump::await<bool>(
        [&](std::function<void(bool)> done) { browser.act(action, &browser, std::move(done)); });
}
