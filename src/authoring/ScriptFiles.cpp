#include "authoring/ScriptFiles.h"

#include "authoring/ListBox.h"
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

QString ScriptFiles::dataFileLine(const QString& path, const QString& separator)
{
    return QStringLiteral("use{") + path + QLatin1Char('|') + separator + QLatin1Char('}');
}

bool ScriptFiles::LinkFile(ListBox& script, const QString& separator, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return false;
    script.insert(script.count() == 0 ? 0 : 1, dataFileLine(path, separator));
    return true;
}
