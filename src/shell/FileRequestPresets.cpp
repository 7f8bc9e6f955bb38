/*
 * Prepares the shared file request for a button's dialog and asks for one file through it.
 * askForFile() writes the preset before it shows a dialog, since the request may still hold
 * another caller's values, then picks the dialog by isSave() and reduces the result to one path.
 * asker() puts off that same call until its callable is invoked.
 */
#include "shell/FileRequestPresets.h"

#include "shell/CommonDialog.h"
#include "shell/FileRequest.h"

#include <QWidget>

namespace {

const FileFilter ScriptFiles{QStringLiteral("Quillan Script (*.qls)"), QStringLiteral("*.qls")};
const FileFilter AllFiles{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};
const FileFilter TextFiles{QStringLiteral("Text Files (*.txt)"), QStringLiteral("*.txt")};
const FileFilter CsvFiles{QStringLiteral("CSV Files (*.csv)"), QStringLiteral("*.csv")};

void fill(FileRequest& request, const QList<FileFilter>& filter, int filterIndex, const QString& title)
{
    request.Filter = filter;
    request.FilterIndex = filterIndex;
    request.Flags = FileRequest::ExplorerFlags;
    request.Title = title;
}

} // namespace

void FileRequestPresets::apply(FilePreset preset, FileRequest& request)
{
    const QString open = QStringLiteral("Open");
    const QString save = QStringLiteral("Save");
    const QString scriptExtension = QStringLiteral("*.qls");
    // The data-file requests leave DefaultExt as the request before them left it.
    switch (preset) {
    case FilePreset::RunScript:
    case FilePreset::OpenScript:
        request.DefaultExt = scriptExtension;
        fill(request, {ScriptFiles}, 1, open);
        break;
    case FilePreset::SaveScript:
        request.DefaultExt = scriptExtension;
        fill(request, {ScriptFiles}, 1, save);
        break;
    case FilePreset::LinkFile:
        // FilterIndex counts from 1, so 2 preselects TextFiles, entry 1 in selectedFilter().
        fill(request, {AllFiles, TextFiles, CsvFiles}, 2, open);
        break;
    case FilePreset::AutoGenerateScript:
        // With a single filter, index 2 is out of range and selectedFilter() falls back to entry
        // 0.
        fill(request, {AllFiles}, 2, QStringLiteral("Speichern des Datendatei ..."));
        break;
    case FilePreset::GenerateDataFile:
        fill(request, {AllFiles}, 2, save);
        break;
    }
}

bool FileRequestPresets::isSave(FilePreset preset)
{
    // A new saving preset must be listed here too, or askForFile() shows the open dialog for it.
    return preset == FilePreset::SaveScript || preset == FilePreset::AutoGenerateScript ||
           preset == FilePreset::GenerateDataFile;
}

QString FileRequestPresets::askForFile(CommonDialog& dialogs, QWidget* owner, FilePreset preset)
{
    apply(preset, dialogs.request());
    const FileDialogResult chosen =
        isSave(preset) ? dialogs.ShowSave(owner, true) : dialogs.ShowOpen(owner, true);
    if (chosen.Cancelled == -1)
        return {};
    return chosen.firstPath();
}

AskForFile FileRequestPresets::asker(CommonDialog& dialogs, QWidget* control, FilePreset preset)
{
    // Holds a reference and a bare pointer, so `dialogs` and `control` must outlive the callable;
    // the window is looked up at each call.
    return [&dialogs, control, preset] { return askForFile(dialogs, control->window(), preset); };
}
