#pragma once

#include <QString>
#include <QStringList>

/// The script files that a hot folder holds.
namespace HotFolderListing {

/// Names of the folder's files matching "*.qls" (letter case ignored), sorted by name; hidden files,
/// folders and special files are left out. Empty when the folder cannot be listed.
QStringList scriptFiles(const QString& folderPath);

/// The folder path, one separator unless it already ends with one (as a root folder does), and the
/// file name.
QString fullPath(const QString& folderPath, const QString& fileName);

} // namespace HotFolderListing
