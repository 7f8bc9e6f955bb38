#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

/// A plain description of one file or folder dialog, as `CommonDialog` asks for it.
struct FileDialogSetup
{
    enum class Kind { Open, Save, Folder };

    Kind kind = Kind::Open;
    QString title;
    QStringList nameFilters; ///< "description (patterns)"
    int selectedFilter = -1; ///< 0-based entry of nameFilters selected at first, -1 for none
    QString initialName;     ///< file (or folder) the dialog starts at; empty for none
    QString defaultSuffix;   ///< added to a typed name without extension; empty for none
    bool confirmOverwrite = false;
    QPointer<QWidget> owner;
    bool centerOnOwner = false;
};

/// Where a file or folder dialog is put in front of the user: the real dialog in the program, a
/// pre-answered one in tests, where nobody sits at the screen.
class FileDialogSeam
{
public:
    virtual ~FileDialogSeam() = default;
    /// The chosen absolute paths in the dialog's order (one for a save or folder dialog); empty when
    /// the user cancelled or the dialog failed.
    virtual QStringList choose(const FileDialogSetup& setup) = 0;
};
