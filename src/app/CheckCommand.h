#pragma once

#include <QString>

#include <cstdio>

class Browser;
class PageWaiter;
struct RunEnvironment;

/// `quillan-run --check SCRIPT`: checks the script against its site (ScriptCheck) and prints each
/// finding and then the summary as lines on `out`; why the check could not start goes to `err`.
/// Returns the exit status: 0 nothing found, 1 findings, 2 the check could not start.
int runCheck(const QString& scriptPath, Browser& browser, PageWaiter& waiter, int elementWaitMs,
             const RunEnvironment& environment, std::FILE* out, std::FILE* err);
