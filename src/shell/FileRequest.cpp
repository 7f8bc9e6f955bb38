#include "shell/FileRequest.h"

namespace {
/// Patterns in the dialog's own terms: blanks between them, and "*.*" as "*" so that "All Files"
/// shows files without an extension too.
QString dialogPatterns(const QString& pattern)
{
    QStringList patterns;
    for (const QString& part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        patterns.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return patterns.isEmpty() ? QStringLiteral("*") : patterns.join(QLatin1Char(' '));
}
} // namespace

QStringList FileRequest::nameFilters() const
{
    QStringList filters;
    for (const FileFilter& filter : Filter) {
        // Descriptions usually name their pattern already ("Quillan Script (*.qls)"); the dialog reads
        // the patterns from the last parentheses, so they are written once, in its terms.
        QString description = filter.description.trimmed();
        const QString named = QLatin1Char('(') + filter.pattern + QLatin1Char(')');
        if (!filter.pattern.isEmpty() && description.endsWith(named))
            description = description.chopped(named.size()).trimmed();
        const QString patterns = QLatin1Char('(') + dialogPatterns(filter.pattern) + QLatin1Char(')');
        filters.append(description.isEmpty() ? patterns : description + QLatin1Char(' ') + patterns);
    }
    return filters;
}

int FileRequest::selectedFilter() const
{
    if (Filter.isEmpty())
        return -1;
    if (FilterIndex >= 1 && FilterIndex <= Filter.size())
        return FilterIndex - 1;
    return 0;
}

QString FileRequest::defaultSuffix() const
{
    QString suffix = DefaultExt.trimmed();
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    else if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')))
        return {};
    return suffix;
}
