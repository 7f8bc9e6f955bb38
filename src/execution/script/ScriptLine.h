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
/// A line that holds "use{" anywhere: no field line for the authoring side, wherever it stands.
bool mentionsDataFile(const QString& line);
/// "journal{off}", blanks around it allowed: the script's runs keep no journal. No field line, value
/// line or address line, so that a run without this switch passes over it.
bool isJournalOffLine(const QString& line);
/// A line that holds "=" and not the letters http in any letter case; such lines count the fields
/// that a well-formed data record carries.
bool isValueLine(const QString& line);
int countValueLines(const QStringList& lines);

/// The text after the line's first "=", up to the next "=" or the end; nothing when the line holds no "=".
std::optional<QString> valueText(const QString& line);
/// The column of the record that the line's value takes ("{n}", from 0); nothing for a fixed value, a
/// random number ("{randomnum->MAX}") or a column that is no number.
std::optional<int> valueColumn(const QString& line);
/// The value of the line comes from a function in braces (a column or a random number), not as written.
bool hasComputedValue(const QString& line);

/// What a field line does, by its type (field 1). Every reader compares the type as the runner acts on
/// it: exactly, letter case and blanks included, so "Submit" sets an element's value like any other
/// text, whoever reads it.
enum class FieldType {
    Value,          ///< any other text (a text box, a text area): sets the element's value
    Password,       ///< "password": sets the value as any text does; the value is kept out of what a run says
    Hidden,         ///< "hidden": run as any other text; a hidden field is no field to generate a line for
    SelectOne,      ///< "select-one": chooses the option whose text is the value, else at its position
    SelectMultiple, ///< "select-multiple": adds the option at the value's position
    Radio,          ///< "radio": clicks the button at the value's position in the group
    Checkbox,       ///< "checkbox": ticks or clears the box by the value's truth
    Submit,         ///< "submit": sends the form; no value is evaluated
    Link,           ///< "href": clicks the link at the position that field 2 holds
};
FieldType fieldType(const QString& type);

struct FieldLine
{
    QString formKey;                   ///< field 0, blanks around it removed
    QString type;                      ///< field 1, unchanged
    QString element;                   ///< field 2, unchanged
    FieldType kind = FieldType::Value; ///< what `type` says

    bool operator==(const FieldLine& other) const;
};
/// Cuts a line at every ";": the fields of a field line, numbered from 0.
QStringList fieldsOf(const QString& line);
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

// Writing. Every line the authoring side writes comes from here, and only when the runner reads it
// back as meant. Where the format cannot carry a piece, the writer gives nothing and no line is
// written: a line read back otherwise would fill another element, or shift the column of every
// value line after it.

/// A field entry, the head of every field line: form key, ";", type, ";", element name, ";".
/// Nothing when a piece holds ";", "=" or a line break, or the entry would read as an address line or
/// be taken for a data-file line.
/// Blanks around the form key are the runner's to drop; the caller checks that the key, read as the
/// runner reads it, names the form it means.
std::optional<QString> fieldEntry(const QString& formKey, const QString& type, const QString& element);

/// "{n}": the value that takes field n of the current record.
QString columnReference(int column);

/// The line with this value: what follows its first "=" replaced by it, or "=" and the value added.
/// Nothing when the runner would read another value or other fields from the line (a value holding
/// "=" or a line break, a line that reads as an address), or would not count it as a value line (the
/// letters http in any case), which would shift the columns of the value lines after it.
std::optional<QString> withValue(const QString& line, const QString& value);

/// The link line: ";href;", the link's zero-based position, ";".
QString linkLine(int position);

/// The data-file line "use{" path "|" separator "}". Nothing when the path or the separator holds
/// "use{", "}", "|" or a line break, which the reader drops or cuts at.
std::optional<QString> dataFileLine(const QString& path, const QString& separator);

/// Adds one field and its separator to a record. The value loses every occurrence of the separator
/// and every line break: either would give the record another number of fields than it was written
/// with.
void appendRecordField(QString& record, const QString& value, const QString& separator);

} // namespace ScriptLine
