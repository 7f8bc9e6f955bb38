#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The kinds of lines of a script file and the pieces they are made of.
namespace ScriptLine {

/// Line 1: begins with "http://" or "https://" (lower case, exact).
bool isStartAddress(const QString& line);
/// A command line that contains "http://" or "https://" anywhere (case-sensitive) opens an address.
bool isAddressLine(const QString& line);
/// Line 2 when it begins with exactly "use{".
bool isDataFileLine(const QString& line);
/// A line that holds "=" and not the letters http in any letter case; such lines count the fields
/// that a well-formed data record carries.
bool isValueLine(const QString& line);
int countValueLines(const QStringList& lines);

/// The text after the line's first "=", up to the next "=" or the end; nothing when the line holds no "=".
std::optional<QString> valueText(const QString& line);

struct FieldLine
{
    QString formKey; ///< field 0, blanks around it removed
    QString type;    ///< field 1, unchanged
    QString element; ///< field 2, unchanged
};
/// Cuts a field line at ";". Nothing when it has fewer than three fields.
std::optional<FieldLine> splitFieldLine(const QString& line);

struct DataFileLine
{
    QString path;
    QString separator; ///< empty when the line gives none
};
/// Drops every "use{" and "}" and cuts the rest at "|".
DataFileLine parseDataFileLine(const QString& line);

/// Cuts a record at every occurrence of the separator; an empty record has no fields, and with an
/// empty separator a non-empty record is one field.
QStringList recordFields(const QString& record, const QString& separator);

} // namespace ScriptLine
