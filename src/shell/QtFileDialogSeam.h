#pragma once

#include "shell/FileDialogSeam.h"

/// The dialogs in front of the user: Qt's own file dialog rather than the desktop's, because only Qt's
/// own can be placed where the program wants it.
class QtFileDialogSeam : public FileDialogSeam
{
public:
    QStringList choose(const FileDialogSetup& setup) override;
};
