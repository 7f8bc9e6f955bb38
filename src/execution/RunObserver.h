#pragma once

#include <QString>

/// What a run shows to whoever started it: the main window's labels and message boxes, or the
/// headless runner's output streams.
class RunObserver
{
public:
    virtual ~RunObserver() = default;
    /// The progress label's new text, "Executed: p / n".
    virtual void progressChanged(const QString& text) = 0;
    /// The error label's new text, "Error: n".
    virtual void errorLabelChanged(const QString& text) = 0;
    /// A message box with the error icon and an OK button.
    virtual void showError(const QString& title, const QString& text) = 0;
    /// A line for the run's log: a record that was refused or did not go through, a fault of the data
    /// file or of "error.txt", why the run ended early. The window shows none of these (a message box
    /// would hold up an unattended run); the headless runner prints them on stderr.
    virtual void runMessage(const QString& text) { Q_UNUSED(text) }
};
