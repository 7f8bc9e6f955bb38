#include "shell/QtFileDialogSeam.h"

#include "shell/DialogCentring.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace {
void applyKind(QFileDialog& dialog, const FileDialogSetup& setup)
{
    switch (setup.kind) {
    case FileDialogSetup::Kind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Several files may always be chosen, and a link is handed back itself, not what it points to.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::DontResolveSymlinks);
        break;
    case FileDialogSetup::Kind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
        break;
    case FileDialogSetup::Kind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
}

void applyInitialName(QFileDialog& dialog, const QString& initialName)
{
    if (initialName.isEmpty())
        return;
    // A folder (what an open dialog keeps after several files) is where the dialog starts; a file is
    // preselected in its folder.
    if (QFileInfo(initialName).isDir())
        dialog.setDirectory(initialName);
    else
        dialog.selectFile(initialName);
}
} // namespace

QStringList QtFileDialogSeam::choose(const FileDialogSetup& setup)
{
    // On the heap with a guard: the owner may go away while the dialog's loop runs, and takes the
    // dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(setup.owner, setup.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    applyKind(*dialog, setup);
    if (!setup.nameFilters.isEmpty() && setup.kind != FileDialogSetup::Kind::Folder) {
        dialog->setNameFilters(setup.nameFilters);
        if (setup.selectedFilter >= 0 && setup.selectedFilter < setup.nameFilters.size())
            dialog->selectNameFilter(setup.nameFilters.at(setup.selectedFilter));
    }
    dialog->setDefaultSuffix(setup.defaultSuffix);
    applyInitialName(*dialog, setup.initialName);
    if (setup.kind != FileDialogSetup::Kind::Folder)
        DialogCentring::centreWhenFirstShown(dialog, setup.owner, setup.centerOnOwner);

    const int answer = dialog->exec();
    if (!dialog)
        return {};
    QStringList chosen;
    if (answer == QDialog::Accepted) {
        for (const QString& path : dialog->selectedFiles())
            chosen.append(QFileInfo(path).absoluteFilePath());
    }
    delete dialog;
    return chosen;
}
