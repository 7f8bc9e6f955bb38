#pragma once

#include <QString>

struct PassReport;
struct RunReport;

/// What a run shows to whoever started it: the main window's labels and message boxes, or the
/// headless runner's output streams.
class RunObserver
{
public:
    virtual ~RunObserver() = default;
    /// The pass `done` of `passCount` is under way (or the last one has ended): the window's progress
    /// label, "Executed: p / n".
    virtual void progressChanged(int done, int passCount)
    {
        Q_UNUSED(done)
        Q_UNUSED(passCount)
    }
    /// The records that went to "error.txt" so far: the window's error label, "Error: n".
    virtual void errorCountChanged(int errors) { Q_UNUSED(errors) }
    /// A message box with the error icon and an OK button.
    virtual void showError(const QString& title, const QString& text) = 0;
    /// A line for the run's log: a dialog of the page that was answered, or a note on the data file. The
    /// window leaves these to the error label and "error.txt"; the headless runner prints them on stderr.
    virtual void runMessage(const QString& text) { Q_UNUSED(text) }
    /// What went wrong with the run as a whole, said once per run each: a fault of the data file, its
    /// progress record or "error.txt", or a site so broken that the run gave up. The window shows it
    /// once the run is over; the headless runner prints it on stderr like any other line.
    virtual void runFailure(const QString& text) { runMessage(text); }
    /// A pass has ended, whichever way: the facts, for each observer to put in its own words.
    virtual void passEnded(const PassReport& report) { Q_UNUSED(report) }
    /// A run has ended, also one that ended early.
    virtual void runEnded(const RunReport& report) { Q_UNUSED(report) }
};
