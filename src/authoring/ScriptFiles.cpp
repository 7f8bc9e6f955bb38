/*
 * Saves the script list to a file, appends a file's lines to it, and links a data file by adding a
 * line that names it. Each of the three first asks for a path and treats an empty one as
 * cancelled. Failures come back as a message for the user, not as an exception.
 */
#include "authoring/ScriptFiles.h"

#include "authoring/ListBox.h"
#include "core/BoundedText.h"
#include "core/TextCodec.h"
#include "core/TextFile.h"
#include "execution/script/ScriptLine.h"

#include <QFile>
#include <QSaveFile>

bool ScriptFiles::writeLines(const QString& path, const QStringList& lines, QString* why)
{
    // Written beside the old file and renamed over it, so that a failed write leaves no half file.
    QSaveFile file(path);
    // Where no temporary file can be created beside the target, Qt writes straight into it, and
    // the rename no longer protects the old content.
    file.setDirectWriteFallback(true);
    const QByteArray bytes = TextCodec::encodeLines(lines);
    // commit() does the rename, so it comes last and counts as part of the write; a short write
    // skips it.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

FileOutcome ScriptFiles::SaveScript(ListBox& script, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return FileOutcome::cancelled();
    // Leaves the last entry selected; what is written comes from entries().
    for (int row = 0; row < script.count(); ++row)
        script.select(row);
    QString why;
    if (writeLines(path, script.entries(), &why))
        return FileOutcome::done();
    return FileOutcome::failed(
        QStringLiteral("The script cannot be written: %1: %2").arg(boundedText(path), why));
}

FileOutcome ScriptFiles::OpenScript(ListBox& script, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return FileOutcome::cancelled();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileOutcome::failed(
            QStringLiteral("The script cannot be read: %1: %2").arg(boundedText(path), file.errorString()));
    // readAll() returns what it got before an error, so those lines are in the list even when the
    // result is a failure.
    const QByteArray bytes = file.readAll();
    for (const QString& line : TextFile::decodeLines(bytes))
        script.append(line);
    if (file.error() != QFileDevice::NoError)
        return FileOutcome::failed(QStringLiteral("The script could be read only in part: %1: %2")
                                       .arg(boundedText(path), file.errorString()));
    return FileOutcome::done();
}

FileOutcome ScriptFiles::LinkFile(ListBox& script, const QString& separator, const AskForFile& askForFile)
{
    const QString path = askForFile();
    if (path.isEmpty())
        return FileOutcome::cancelled();
    // A path or separator that the line cannot carry would make the runner look for another file.
    const auto line = ScriptLine::dataFileLine(path, separator);
    if (!line)
        return FileOutcome::failed(
            QStringLiteral(
                "The data file cannot be linked: a script line cannot hold its path or separator: %1")
                .arg(boundedText(path)));
    // A file not there yet is linked all the same: "Generate data file" may write it next.
    QFile file(path);
    // Opened only to test that it can be read; nothing is read here.
    if (file.exists() && !file.open(QIODevice::ReadOnly))
        return FileOutcome::failed(QStringLiteral("The data file cannot be read: %1: %2")
                                       .arg(boundedText(path), file.errorString()));
    // The first entry stays on top: A, B becomes A, line, B. An empty list needs row 0, as
    // insert() refuses a row above the count.
    script.insert(script.count() == 0 ? 0 : 1, *line);
    return FileOutcome::done();
}
