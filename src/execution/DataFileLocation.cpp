/*
 * Resolves the data file a script names: linkedPath() takes the path from the script's text,
 * find() turns such a path into the absolute path of an existing file.
 */
#include "execution/DataFileLocation.h"

#include "execution/ScriptLine.h"
#include "execution/TextFile.h"

#include <QDir>
#include <QFileInfo>

QString DataFileLocation::find(const QString& linkedPath, const QString& scriptPath)
{
    if (TextFile::fileExists(linkedPath))
        return QFileInfo(linkedPath).absoluteFilePath();
    // Joined to the script's folder, an absolute path would only come out unchanged.
    if (QDir::isAbsolutePath(linkedPath))
        return {};
    const QString besideScript = QDir(QFileInfo(scriptPath).path()).filePath(linkedPath);
    if (TextFile::fileExists(besideScript))
        return QFileInfo(besideScript).absoluteFilePath();
    return {};
}

QString DataFileLocation::linkedPath(const QString& scriptPath)
{
    int nonEmpty = 0;
    for (const QString& line : TextFile::readLines(scriptPath)) {
        if (line.isEmpty())
            continue;
        // Empty lines do not count: of "", "a", "", "b" it is "b" that is tested.
        if (++nonEmpty == 2)
            return ScriptLine::isDataFileLine(line) ? ScriptLine::parseDataFileLine(line).path : QString();
    }
    return {};
}
