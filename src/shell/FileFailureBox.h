#pragma once

#include "authoring/FileOutcome.h"
#include "shell/MessageSeam.h"

#include <QWidget>

/// Says in a box over `owner`'s window, titled with the caption of the button that was pressed, which
/// file could not be written or read and why. A file written or read, or a dialog cancelled, shows
/// nothing.
inline void showFileFailure(MessageSeam& messages, QWidget* owner, const QString& caption,
                            const FileOutcome& outcome)
{
    if (outcome.end == FileOutcome::End::Failed)
        messages.showError(owner->window(), caption, outcome.message);
}
