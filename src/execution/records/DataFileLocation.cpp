/*
 * Takes from a script the path of the data file it names, and turns such a path into an absolute
 * one by trying the possible places in turn, with an empty string when nothing stands there.
 */
#include "execution/records/DataFileLocation.h"

#include "core/TextFile.h"
#include "execution/script/ScriptLine.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool standsAt(const QString& path)
{
    return TextFile::fileExists(path) || TextFile::isSpecialFile(path);
}

} // namespace

QString DataFileLocation::find(const QString& linkedPath, const QString& scriptPath,
                               const QString& dataFolder)
{
    if (linkedPath.isEmpty())
        return {};
    if (QDir::isAbsolutePath(linkedPath))
        return standsAt(linkedPath) ? QFileInfo(linkedPath).absoluteFilePath() : QString();
    if (!dataFolder.isEmpty()) {
        const QString inDataFolder = QDir(dataFolder).filePath(linkedPath);
        if (standsAt(inDataFolder))
            return QFileInfo(inDataFolder).absoluteFilePath();
    }
    // Also reached when a data folder is given but does not hold the file, so that folder takes
    // precedence without excluding this one.
    const QString besideScript = QDir(QFileInfo(scriptPath).path()).filePath(linkedPath);
    if (standsAt(besideScript))
        return QFileInfo(besideScript).absoluteFilePath();
    return {};
}

QString DataFileLocation::linkedPath(const QString& scriptPath)
{
    int nonEmpty = 0;
    for (const QString& line : TextFile::readLines(scriptPath)) {
        if (line.isEmpty())
            continue;
        // Empty lines are not counted: with the lines "", "a", "", "b" the one tested is "b".
        if (++nonEmpty == 2)
            return ScriptLine::isDataFileLine(line) ? ScriptLine::parseDataFileLine(line).path : QString();
    }
    return {};
}
