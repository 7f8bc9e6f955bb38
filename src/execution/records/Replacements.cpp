/*
 * Turns "key;replacement" lines into a hash and looks up whole values in it. Files are read into
 * lines, and each line goes through addLine, which case-folds the key. find folds its argument the
 * same way, so the two must change together.
 */
#include "execution/records/Replacements.h"

#include "core/TextFile.h"

Replacements Replacements::fromFile(const QString& path, QString* unusable)
{
    // A special file goes on to readRegular so that its refusal can reach `unusable`; a missing
    // path leaves `unusable` untouched.
    const bool special = TextFile::isSpecialFile(path);
    if (!TextFile::fileExists(path) && !special)
        return {};
    const TextFile::Contents contents = TextFile::readRegular(path, TextFile::kReplacementsLimit);
    using Status = TextFile::Contents::Status;
    if ((contents.status == Status::NotRegular || contents.status == Status::TooLarge) && unusable)
        *unusable = contents.error;
    return fromLines(TextFile::decodeLines(contents.bytes));
}

Replacements Replacements::fromFiles(const QStringList& paths, QString* unusable)
{
    Replacements table;
    for (const QString& path : paths) {
        QString why;
        const Replacements more = fromFile(path, &why);
        if (!why.isEmpty() && unusable && unusable->isEmpty())
            *unusable = path + QStringLiteral(": ") + why;
        for (auto it = more.m_table.constBegin(); it != more.m_table.constEnd(); ++it) {
            // QHash::insert overwrites, so without this check a later path would win.
            if (!table.m_table.contains(it.key()))
                table.m_table.insert(it.key(), it.value());
        }
    }
    return table;
}

Replacements Replacements::fromLines(const QStringList& lines)
{
    Replacements table;
    for (const QString& line : lines)
        table.addLine(line);
    return table;
}

void Replacements::addLine(const QString& line)
{
    const qsizetype cut = line.indexOf(QLatin1Char(';'));
    if (cut < 0)
        return;
    const QString key = line.left(cut).toCaseFolded();
    if (m_table.contains(key))
        return; // the first line of a key counts
    const qsizetype start = cut + 1;
    const qsizetype end = line.indexOf(QLatin1Char(';'), start);
    // "a;b;c" has cut 1, start 2 and end 3, which gives "b"; in "a;b" end is -1 and the rest is
    // taken; "a;" maps to an empty text.
    m_table.insert(key, line.mid(start, end < 0 ? -1 : end - start));
}

std::optional<QString> Replacements::find(const QString& value) const
{
    const auto it = m_table.constFind(value.toCaseFolded());
    if (it == m_table.constEnd())
        return std::nullopt;
    return *it;
}
