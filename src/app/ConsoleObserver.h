#pragma once

#include "execution/run/RunObserver.h"

#include <cstdio>

/// Shows a run on the console: the window's label texts as lines on stdout, flushed at once so that a caller
/// sees progress live; message texts on stderr.
class ConsoleObserver : public RunObserver
{
public:
    ConsoleObserver(std::FILE* out, std::FILE* err);

    void progressChanged(int done, int passCount) override;
    void errorCountChanged(int errors) override;
    void showError(const QString& title, const QString& text) override;
    void runMessage(const QString& text) override;
    /// A line on stderr for each pass that was refused or did not go through.
    void passEnded(const PassReport& report) override;
    void runEnded(const RunReport& report) override;

    /// The error label as it stands, for the line printed at the end: of every run it watched.
    QString errorLabel() const;

private:
    std::FILE* m_out;
    std::FILE* m_err;
    int m_errors = 0;
    int m_earlierErrors = 0; ///< of the runs that have ended
};
