#include "execution/script/Script.h"

#include "core/BoundedText.h"
#include "core/TextFile.h"
#include "execution/script/ScriptLine.h"

QString Script::text() const
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

int Script::valueLineCount() const
{
    return ScriptLine::countValueLines(lines);
}

Script::Reading Script::read(const QString& path)
{
    Reading reading;
    if (!TextFile::fileExists(path) && !TextFile::isSpecialFile(path)) {
        reading.error = QStringLiteral("Script file '%1' don't exists!").arg(boundedText(path));
        return reading;
    }
    // A pipe would hold the reader up for good, and a huge file fill the memory.
    const TextFile::Contents contents = TextFile::readRegular(path, TextFile::kScriptLimit);
    using Status = TextFile::Contents::Status;
    if (contents.status == Status::NotRegular || contents.status == Status::TooLarge) {
        reading.error =
            QStringLiteral("Script file '%1' cannot be run: %2").arg(boundedText(path), contents.error);
        return reading;
    }

    const QStringList allLines = TextFile::decodeLines(contents.bytes);
    for (int index = 0; index < allLines.size(); ++index) {
        if (allLines.at(index).isEmpty())
            continue;
        reading.script.lines.append(allLines.at(index));
        reading.script.lineNumbers.append(index + 1);
        if (reading.script.lines.size() > 1 && ScriptLine::isJournalOffLine(allLines.at(index)))
            reading.script.keepsJournal = false;
    }
    if (reading.script.lines.isEmpty() || !ScriptLine::isStartAddress(reading.script.lines.first())) {
        reading.errorTitle = QStringLiteral("Script Error");
        reading.error = QStringLiteral("The first line of the script must be the URL.");
    }
    return reading;
}
