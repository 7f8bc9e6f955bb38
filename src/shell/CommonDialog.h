#pragma once

#include "shell/ColorChoice.h"
#include "shell/FileDialogResult.h"
#include "shell/FileRequest.h"
#include "shell/FontChoice.h"

#include <QString>

#include <memory>

class FileDialogSeam;
class QPrinter;
class QWidget;

/// The one place through which the program shows the standard dialogs. One instance per process,
/// made at start and handed to the windows; it owns the file-dialog request that all callers share.
///
/// A caller writes the fields of request() it needs, calls ShowOpen() or ShowSave() with its window
/// as owner, stops when `Cancelled` is -1 and otherwise reads firstPath() (or `Folder` and
/// `FileNames`). Every dialog except the folder browser opens centred once, over its owner or on the
/// primary screen.
class CommonDialog
{
public:
    /// `seam` shows the file and folder dialogs; none means Qt's own dialogs in front of the user.
    explicit CommonDialog(std::unique_ptr<FileDialogSeam> seam = nullptr);
    ~CommonDialog();
    CommonDialog(const CommonDialog&) = delete;
    CommonDialog& operator=(const CommonDialog&) = delete;

    FileRequest& request();
    ColorRequest& colorRequest();
    FontRequest& fontRequest();
    /// The printer that the print dialog sets up and keeps between calls.
    QPrinter& printer();

    /// An open dialog in which one or several existing files are chosen. `Flags` becomes
    /// FileRequest::OpenFlags whatever the caller wrote, and stays so. Starts at the path the last
    /// confirmed file dialog returned.
    FileDialogResult ShowOpen(QWidget* Owner, bool CenterOnOwner);
    /// A save dialog for one file, starting with an empty name. `Flags` 0 becomes
    /// FileRequest::SaveDefaultFlags; the user is asked before overwriting only when `Flags` holds
    /// the overwrite-prompt bit. After a confirmed dialog the process's current folder is `Folder`,
    /// so the chosen file can be opened by its bare name.
    FileDialogResult ShowSave(QWidget* Owner, bool CenterOnOwner);
    /// A folder dialog with `Prompt` as its caption, over the active window, not moved. The chosen
    /// folder's path, or empty text when cancelled.
    QString BrowseForFolder(const QString& Prompt);

    /// Opens at the last colour chosen, with the custom colours of earlier calls.
    ColorResult ShowColor(QWidget* Owner, bool CenterOnOwner);
    /// Opens at `FontName` with the size and styles chosen last (10 points at first).
    FontResult ShowFont(QWidget* Owner, const QString& FontName, bool CenterOnOwner);
    /// Non-zero when the user confirmed the print dialog; printer() then holds the choices.
    qint32 ShowPrinter(QWidget* Owner, bool CenterOnOwner);

private:
    std::unique_ptr<FileDialogSeam> m_seam;
    FileRequest m_request;
    ColorRequest m_colorRequest;
    FontRequest m_fontRequest;
    std::unique_ptr<QPrinter> m_printer;
};
