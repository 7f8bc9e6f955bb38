#include "core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool PrivateFiles::makeFolder(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    QDir folder(existing);
    for (const QString& name : missing) {
        // Another process may make it at the same moment; then it is theirs, and there.
        if (!folder.mkdir(name, FolderMode) && !folder.exists(name))
            return false;
        folder.setPath(folder.filePath(name));
    }
    return QFileInfo(folder.path()).isDir();
}
