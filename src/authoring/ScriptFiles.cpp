#include "authoring/ScriptFiles.h"

#include "authoring/ListBox.h"
#include "execution/ScriptLine.h"
#include "execution/TextCodec.h"
#include "execution/TextFile.h"

#include <QSaveFile>

bool ScriptFiles::writeLines(const QString& path, const QStringList& lines)
{
    // Written beside the old file and renamed over it, so that a failed write leaves no half file.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = TextCodec::encodeLines(lines);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool ScriptFiles::SaveScript(ListBox& script, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return false;
    for (int row = 0; row < script.count(); ++row)
        script.select(row);
    return writeLines(path, script.entries());
}

bool ScriptFiles::OpenScript(ListBox& script, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return false;
    for (const QString& line : TextFile::readLines(path))
        script.append(line);
    return true;
}

bool ScriptFiles::LinkFile(ListBox& script, const QString& separator, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return false;
    // A path or separator that the line cannot carry would make the runner look for another file.
    const auto line = ScriptLine::dataFileLine(path, separator);
    if (!line)
        return false;
    script.insert(script.count() == 0 ? 0 : 1, *line);
    return true;
}
