#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

/// The replacement table "replace.txt": lines of key, ";", replacement. A value that equals a key,
/// letter case aside, is replaced.
class Replacements
{
public:
    /// Reads the table from `path`; a missing, hidden or unreadable file gives an empty table. So does
    /// something that is no regular file, or a file larger than TextFile::kReplacementsLimit, and then
    /// `unusable`, when given, says why: the values a run would send without the table are not the ones
    /// meant.
    static Replacements fromFile(const QString& path, QString* unusable = nullptr);
    /// Reads the tables at `paths` in turn; a key takes the replacement of the first table that holds it.
    /// `unusable`, when given, names the first table that is no regular file or too large, and why.
    static Replacements fromFiles(const QStringList& paths, QString* unusable = nullptr);
    static Replacements fromLines(const QStringList& lines);

    /// Takes one line of the table. The replacement ends at the next ";"; empty lines and lines
    /// without ";" are skipped; a key the table already holds, in any letter case, is skipped. No
    /// blanks are trimmed.
    void addLine(const QString& line);

    bool isEmpty() const { return m_table.isEmpty(); }
    /// The replacement for a whole value, letter case ignored; nothing when no key equals it.
    std::optional<QString> find(const QString& value) const;

private:
    QHash<QString, QString> m_table; ///< by case-folded key
};
