/*
 * Reads and writes the single lines of a script, working on the text alone and keeping no state
 * between calls. Reading rests on two cuts: fieldsOf() splits at ";" and valueText() takes what
 * follows the first "=". The writing functions for entries, values and data-file lines return
 * nothing when a piece would not survive being read back. withValue() does so by running the
 * readers on its own result, so a change to a reader also changes what can be written.
 */
#include "execution/script/ScriptLine.h"

#include "core/Conversions.h"

#include <QList>
#include <QPair>

namespace {

const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");
const QLatin1String kDataFileMark("use{");

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

bool ScriptLine::isStartAddress(const QString& line)
{
    return line.startsWith(kHttp) || line.startsWith(kHttps);
}

bool ScriptLine::isAddressLine(const QString& line)
{
    return line.contains(kHttp) || line.contains(kHttps);
}

bool ScriptLine::isDataFileLine(const QString& line)
{
    return line.startsWith(kDataFileMark);
}

bool ScriptLine::mentionsDataFile(const QString& line)
{
    return line.contains(kDataFileMark);
}

bool ScriptLine::isJournalOffLine(const QString& line)
{
    return line.trimmed() == QLatin1String("journal{off}");
}

bool ScriptLine::isValueLine(const QString& line)
{
    // Broader than isAddressLine(): "f;text;a;=HTTP" opens no address, yet it is not counted as a
    // value line either.
    return line.contains(QLatin1Char('=')) && !line.contains(QLatin1String("http"), Qt::CaseInsensitive);
}

int ScriptLine::countValueLines(const QStringList& lines)
{
    int count = 0;
    for (const QString& line : lines) {
        if (isValueLine(line))
            ++count;
    }
    return count;
}

std::optional<QString> ScriptLine::valueText(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    const qsizetype start = equals + 1;
    const qsizetype next = line.indexOf(QLatin1Char('='), start);
    // A length of -1 takes the rest of the line. "f;text;a;=x=y" gives "x", and a line that ends
    // in "=" gives an empty text, which differs from no value at all.
    return line.mid(start, next < 0 ? -1 : next - start);
}

bool ScriptLine::hasComputedValue(const QString& line)
{
    return valueText(line).value_or(QString()).startsWith(QLatin1Char('{'));
}

std::optional<int> ScriptLine::valueColumn(const QString& line)
{
    // Past this test the line surely has a value, so valueText() can be dereferenced below.
    if (!hasComputedValue(line))
        return std::nullopt;
    // Every brace goes, wherever it stands: "{2}" and "{2" name the same column.
    QString function = *valueText(line);
    function.remove(QLatin1Char('{'));
    function.remove(QLatin1Char('}'));
    if (function.contains(QLatin1String("randomnum")))
        return std::nullopt;
    // "f;text;a;={2}" is down to "2" here and names column 2, the third field of the record.
    return toWholeNumber(function);
}

ScriptLine::FieldType ScriptLine::fieldType(const QString& type)
{
    static const QList<QPair<QLatin1String, FieldType>> keywords = {
        {QLatin1String("hidden"), FieldType::Hidden},
        {QLatin1String("password"), FieldType::Password},
        {QLatin1String("select-one"), FieldType::SelectOne},
        {QLatin1String("select-multiple"), FieldType::SelectMultiple},
        {QLatin1String("radio"), FieldType::Radio},
        {QLatin1String("checkbox"), FieldType::Checkbox},
        {QLatin1String("submit"), FieldType::Submit},
        {QLatin1String("href"), FieldType::Link},
    };
    for (const auto& keyword : keywords) {
        if (type == keyword.first)
            return keyword.second;
    }
    // An unknown type is no error: it falls back to setting a value.
    return FieldType::Value;
}

bool ScriptLine::FieldLine::operator==(const FieldLine& other) const
{
    // `kind` is left out because splitFieldLine() derives it from `type`.
    return formKey == other.formKey && type == other.type && element == other.element;
}

QStringList ScriptLine::fieldsOf(const QString& line)
{
    return line.split(QLatin1Char(';'));
}

std::optional<ScriptLine::FieldLine> ScriptLine::splitFieldLine(const QString& line)
{
    const QStringList fields = fieldsOf(line);
    // An empty piece counts as a field, so "a;b;" passes with an empty element, while "a;b" does
    // not.
    if (fields.size() < 3)
        return std::nullopt;
    // Blanks go from the form key alone; a blank in the type would keep it from matching a
    // keyword.
    return FieldLine{withoutBlanksAround(fields.at(0)), fields.at(1), fields.at(2), fieldType(fields.at(1))};
}

ScriptLine::DataFileLine ScriptLine::parseDataFileLine(const QString& line)
{
    QString rest = line;
    rest.remove(kDataFileMark);
    rest.remove(QLatin1Char('}'));
    // split() yields at least one piece even for an empty text, so at(0) always exists.
    // "use{d.csv|,}" gives the path "d.csv" and the separator ","; pieces after the second are
    // ignored.
    const QStringList pieces = rest.split(QLatin1Char('|'));
    return DataFileLine{pieces.at(0), pieces.size() > 1 ? pieces.at(1) : QString()};
}

QStringList ScriptLine::recordFields(const QString& record, const QString& separator)
{
    // Without this, split() would turn an empty record into one empty field.
    if (record.isEmpty())
        return {};
    if (separator.isEmpty())
        return {record};
    return record.split(separator);
}

std::optional<QString> ScriptLine::fieldEntry(const QString& formKey, const QString& type,
                                              const QString& element)
{
    const QString entry = formKey + QLatin1Char(';') + type + QLatin1Char(';') + element + QLatin1Char(';');
    // The three ";" are the ones added above, so a fourth must come from a piece. The tests run on
    // the joined entry, which also catches a mark that forms only across two pieces.
    if (entry.count(QLatin1Char(';')) != 3 || entry.contains(QLatin1Char('=')) || holdsLineBreak(entry) ||
        isAddressLine(entry) || mentionsDataFile(entry))
        return std::nullopt;
    return entry;
}

QString ScriptLine::columnReference(int column)
{
    return QLatin1Char('{') + QString::number(column) + QLatin1Char('}');
}

std::optional<QString> ScriptLine::withValue(const QString& line, const QString& value)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // Everything from the first "=" on is dropped, a second "=" and its text included.
    const QString head = equals < 0 ? line : line.left(equals);
    const QString written = head + QLatin1Char('=') + value;
    // A value with ";" is harmless after a whole entry, but would make fields of a head that lacks them.
    if (holdsLineBreak(written) || isAddressLine(written) || !isValueLine(written) ||
        valueText(written) != value || !(splitFieldLine(written) == splitFieldLine(head)))
        return std::nullopt;
    return written;
}

QString ScriptLine::linkLine(int position)
{
    // Position 0 gives ";href;0;", which splitFieldLine() reads as a link with an empty form key
    // and the element "0".
    return QStringLiteral(";href;") + QString::number(position) + QLatin1Char(';');
}

std::optional<QString> ScriptLine::dataFileLine(const QString& path, const QString& separator)
{
    // Both pieces face the same test, because parseDataFileLine() strips its marks wherever they
    // stand: a path "a}b" would come back as "ab".
    for (const QString& piece : {path, separator}) {
        if (piece.contains(kDataFileMark) || piece.contains(QLatin1Char('}')) ||
            piece.contains(QLatin1Char('|')) || holdsLineBreak(piece))
            return std::nullopt;
    }
    return kDataFileMark + path + QLatin1Char('|') + separator + QLatin1Char('}');
}

void ScriptLine::appendRecordField(QString& record, const QString& value, const QString& separator)
{
    QString field = value;
    if (!separator.isEmpty())
        field.remove(separator);
    field.remove(QLatin1Char('\r'));
    field.remove(QLatin1Char('\n'));
    // The separator follows the last field too. Adding "x" and "y" with "," gives "x,y,", which
    // recordFields() cuts into "x", "y" and an empty third field; columns 0 and 1 stay in place.
    record += field + separator;
}
