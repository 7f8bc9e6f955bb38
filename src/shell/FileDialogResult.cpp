/*
 * Turns the paths a dialog returned into a folder plus bare names, and joins the first of them
 * back into a full path.
 */
#include "shell/FileDialogResult.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool endsWithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator());
}
} // namespace

QString FileDialogResult::firstPath() const
{
    if (FileNames.isEmpty())
        return {};
    // A single file's folder already ends in a separator, as a root does, so adding another would
    // double it.
    if (Folder.isEmpty() || endsWithSeparator(Folder))
        return Folder + FileNames.first();
    return Folder + QDir::separator() + FileNames.first();
}

FileDialogResult FileDialogResult::fromChosenPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return cancelled();

    FileDialogResult result;
    const QFileInfo first(paths.first());
    // absolutePath() of a file in the root is the root itself, with its separator ("/", "C:/").
    QString folder = first.absolutePath();
    if (paths.size() == 1) {
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        result.FileNames.append(first.fileName());
    } else {
        // The folder comes from the first path alone; of 250 paths the first 200 names are kept,
        // and FileCount becomes 200.
        for (const QString& path : paths.mid(0, MaxFileNames))
            result.FileNames.append(QFileInfo(path).fileName());
    }
    result.Folder = QDir::toNativeSeparators(folder);
    result.FileCount = static_cast<qint16>(result.FileNames.size());
    result.Cancelled = 0;
    return result;
}

FileDialogResult FileDialogResult::cancelled()
{
    FileDialogResult result;
    result.Cancelled = -1;
    return result;
}
