#pragma once

#include <QString>

#include <functional>

/// Asks the user for a file with the dialog that fits the operation; the chosen file's path, or empty
/// text when the dialog was cancelled. Handed in by the window, so the logic knows no dialogs.
using AskForFile = std::function<QString()>;
