#pragma once

class Browser;
struct PageAction;

/// Browser::act(), its answer waited for on the spot by handling events: only for callers where a
/// person waits anyway (page inspection, the generator's walk) and for tests. A run never waits here:
/// its steps go on from the answer.
/// True when the page did what `action` says; false otherwise (Browser::lastMiss() tells why).
bool actAndWait(Browser& browser, const PageAction& action);
