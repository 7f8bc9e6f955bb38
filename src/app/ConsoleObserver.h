#pragma once

#include "execution/run/RunObserver.h"

#include <cstdio>

/// Shows a run on the console: label texts as lines on stdout, flushed at once so that a caller sees
/// progress live; message texts on stderr.
class ConsoleObserver : public RunObserver
{
public:
    ConsoleObserver(std::FILE* out, std::FILE* err);

    void progressChanged(const QString& text) override;
    void errorLabelChanged(const QString& text) override;
    void showError(const QString& title, const QString& text) override;
    void runMessage(const QString& text) override;
    /// A line on stderr for each pass that was refused or did not go through.
    void passEnded(const PassReport& report) override;

    /// The error label as it stands, for the line printed at the end.
    QString errorLabel() const { return m_errorLabel; }

private:
    std::FILE* m_out;
    std::FILE* m_err;
    QString m_errorLabel;
};
