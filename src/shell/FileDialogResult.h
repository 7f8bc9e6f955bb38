#pragma once

#include <QString>
#include <QStringList>

/// What a file dialog gave back, by value. Callers test `Cancelled` first and only then read the rest.
struct FileDialogResult
{
    /// An open dialog hands back at most this many names; further ones are dropped.
    static constexpr int MaxFileNames = 200;

    qint16 FileCount = 0;  ///< entries in `FileNames`; 0 when cancelled
    QStringList FileNames; ///< names without folder, in the dialog's order
    /// One file: its folder with a trailing separator (a file in the root: the root). Several files:
    /// the folder without a trailing separator unless it is a root. Empty when cancelled.
    QString Folder;
    qint16 Cancelled = 0; ///< -1 when the dialog was cancelled or failed, else 0

    /// `Folder` joined with the first name, one separator between them; empty when nothing was chosen.
    QString firstPath() const;

    /// The result for the absolute paths a dialog returned, in its order: none is a cancel, one is
    /// one file, more are several files of one folder.
    static FileDialogResult fromChosenPaths(const QStringList& paths);
    static FileDialogResult cancelled();
};
