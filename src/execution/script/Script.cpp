/*
 * Loads a script file into memory and answers questions about its lines. read() fills `lines` and
 * `lineNumbers` in step and settles whether the script can be run; the other methods work on
 * `lines` alone. What a line means is left to ScriptLine, so the rules of the format stay in one
 * place.
 */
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

int Script::strandingSubmit(int firstIndex) const
{
    using ScriptLine::FieldType;
    if (firstIndex < 0 || firstIndex >= lines.size())
        return -1;
    // A pass that opens its page, or follows a link, first finds its way whatever the page before was.
    const auto first = ScriptLine::splitFieldLine(lines.at(firstIndex));
    // Submit ends the search here too: a pass that begins by sending a form is not reported, just
    // like one that begins with a link or an address.
    if (ScriptLine::isAddressLine(lines.at(firstIndex)) || !first || first->kind == FieldType::Link ||
        first->kind == FieldType::Submit)
        return -1;
    // The last event wins. With an address at 0, "f;text;a;=x" at 1 and "f;submit;b;" at 2, a
    // firstIndex of 1 gives 2; a later ";href;0;" sets it back to -1.
    int lastSubmit = -1;
    for (int index = firstIndex; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (ScriptLine::isAddressLine(line)) {
            lastSubmit = -1;
            continue;
        }
        const auto field = ScriptLine::splitFieldLine(line);
        if (field && field->kind == FieldType::Link)
            lastSubmit = -1;
        else if (field && field->kind == FieldType::Submit)
            lastSubmit = index;
    }
    return lastSubmit;
}

Script::Reading Script::read(const QString& path)
{
    Reading reading;
    // A special file passes this test, so that it is refused below with its own reason and not as
    // missing.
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
        // The size is tested after the append, so the first kept line cannot switch the journal
        // off.
        if (reading.script.lines.size() > 1 && ScriptLine::isJournalOffLine(allLines.at(index)))
            reading.script.keepsJournal = false;
    }
    // The emptiness test must come first, since first() needs an element. Empty lines above the
    // URL do no harm, as they were skipped.
    if (reading.script.lines.isEmpty() || !ScriptLine::isStartAddress(reading.script.lines.first())) {
        reading.errorTitle = QStringLiteral("Script Error");
        reading.error = QStringLiteral("The first line of the script must be the URL.");
    }
    return reading;
}
