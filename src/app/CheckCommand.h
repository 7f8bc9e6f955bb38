#pragma once

#include <QString>

#include <cstdio>

class BrowserSession;

/// `quillan-run --check SCRIPT`: checks the script against its site on the session's page
/// (BrowserSession::checkScript()) and prints each finding and then the summary as lines on `out`; why
/// the check could not start goes to `err`.
/// Returns the exit status: 0 nothing found, 1 findings, 2 the check could not start.
int runCheck(const QString& scriptPath, BrowserSession& session, std::FILE* out, std::FILE* err);
