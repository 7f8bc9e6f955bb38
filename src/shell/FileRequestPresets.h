#pragma once

#include "authoring/AskForFile.h"

#include <QString>

class CommonDialog;
class QWidget;
struct FileRequest;

/// The file requests of the main window's buttons, each as laid down for its dialog.
enum class FilePreset {
    RunScript,          ///< "Run script": open a script
    OpenScript,         ///< "Open script": open a script into the script list
    SaveScript,         ///< "Save script"
    LinkFile,           ///< "Link file": open a data file (text files preselected)
    AutoGenerateScript, ///< "Auto Generate Script": save the data file
    GenerateDataFile,   ///< "Generate data file": save the sample record
};

namespace FileRequestPresets {

/// Writes the preset's fields into the shared request; the others keep what the last request left.
void apply(FilePreset preset, FileRequest& request);
/// Whether the preset asks with the save dialog (else the open dialog).
bool isSave(FilePreset preset);
/// Fills the request, shows the dialog centred over `owner` and returns the chosen file (the first of
/// several), or empty text when the dialog was cancelled.
QString askForFile(CommonDialog& dialogs, QWidget* owner, FilePreset preset);
/// The same as a callable for the logic, asking over the window that holds `control`.
AskForFile asker(CommonDialog& dialogs, QWidget* control, FilePreset preset);

} // namespace FileRequestPresets
