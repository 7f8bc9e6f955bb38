#include "scheduling/HotFolderListing.h"

#include <QDir>

QStringList HotFolderListing::scriptFiles(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return {};
    // Without QDir::Hidden and QDir::System: dot-files and sockets, pipes or broken links are not listed.
    const QDir folder(folderPath, QStringLiteral("*.qls"), QDir::Name | QDir::IgnoreCase, QDir::Files);
    return folder.entryList();
}

QString HotFolderListing::fullPath(const QString& folderPath, const QString& fileName)
{
    const bool endsWithSeparator =
        folderPath.endsWith(QLatin1Char('/')) || folderPath.endsWith(QDir::separator());
    return endsWithSeparator ? folderPath + fileName : folderPath + QDir::separator() + fileName;
}
