/*
 * Tells kinds of script lines apart by plain text tests and cuts lines and data records into
 * parts, without keeping any state between calls.
 */
#include "execution/ScriptLine.h"

#include "execution/Conversions.h"

namespace {

const QLatin1String kHttp("http://");
const QLatin1String kHttps("https://");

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
    return line.startsWith(QLatin1String("use{"));
}

bool ScriptLine::isValueLine(const QString& line)
{
    // "http" anywhere rules the line out, even inside a value: "a=HTTP" is not counted.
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
    // The value ends at a second "=": "a=b=c" gives "b". Without one, -1 takes the rest of the
    // line.
    return line.mid(start, next < 0 ? -1 : next - start);
}

std::optional<ScriptLine::FieldLine> ScriptLine::splitFieldLine(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(';'));
    // Empty parts count, so "a;;" is accepted; parts after the third are ignored.
    if (fields.size() < 3)
        return std::nullopt;
    return FieldLine{withoutBlanksAround(fields.at(0)), fields.at(1), fields.at(2)};
}

ScriptLine::DataFileLine ScriptLine::parseDataFileLine(const QString& line)
{
    QString rest = line;
    rest.remove(QLatin1String("use{"));
    rest.remove(QLatin1Char('}'));
    const QStringList pieces = rest.split(QLatin1Char('|'));
    // "use{data.txt|,}" gives the path "data.txt" and the separator ",". Without "|" the separator
    // is empty, and recordFields() then keeps the record whole.
    return DataFileLine{pieces.at(0), pieces.size() > 1 ? pieces.at(1) : QString()};
}

QStringList ScriptLine::recordFields(const QString& record, const QString& separator)
{
    // Splitting empty text would give one empty field instead of none.
    if (record.isEmpty())
        return {};
    if (separator.isEmpty())
        return {record};
    return record.split(separator);
}
