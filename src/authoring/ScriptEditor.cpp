/*
 * Builds a script line by line from picked fields and links, typed text and recorded steps, all
 * ending up in one list. Values are joined to field entries by ScriptLine::withValue, which may
 * refuse; the callers then add no line or, for recorded text, try a column reference instead.
 * Picking and recording draw new columns from one counter, which runs on until reset(). Text
 * recorded for a column is kept outside the script, under the exact line.
 */
#include "authoring/ScriptEditor.h"

#include "authoring/LinkList.h"
#include "authoring/RecordedStep.h"
#include "execution/page/Browser.h"
#include "execution/page/FormKey.h"
#include "execution/script/ScriptLine.h"

using ScriptLine::FieldType;

namespace {

std::optional<FieldType> typeOf(const QString& entry)
{
    const auto field = ScriptLine::splitFieldLine(entry);
    return field ? std::optional<FieldType>(field->kind) : std::nullopt;
}

} // namespace

const QStringList ScriptEditor::ValuePresets = {QStringLiteral("{0}"), QStringLiteral("{randomnum->10000}")};

ScriptEditor::ScriptEditor(Browser& browser) : m_browser(browser) {}

void ScriptEditor::pickField(const ListBox& fields)
{
    const int row = fields.selected();
    if (row < 0)
        return;
    const QString entry = fields.entry(row);
    // A submit button takes no value. With the counter at 3, another field becomes its entry plus
    // "={3}", and the next one gets 4.
    if (typeOf(entry) == FieldType::Submit || !m_autoValue) {
        m_script.append(entry);
        return;
    }
    // A field whose line could not carry a column reference gets no line, and its number stays free.
    const auto line = ScriptLine::withValue(entry, ScriptLine::columnReference(m_autoValueCount));
    if (!line)
        return;
    m_script.append(*line);
    ++m_autoValueCount;
}

void ScriptEditor::pickLink(const LinkList& links)
{
    const int row = links.selected();
    if (row >= 0)
        m_script.append(ScriptLine::linkLine(row));
}

void ScriptEditor::add(const QString& text)
{
    m_script.append(text);
}

void ScriptEditor::setValue(const QString& value)
{
    const int row = m_script.selected();
    if (row < 0)
        return;
    const QString entry = m_script.entry(row);
    if (ScriptLine::isAddressLine(entry))
        return;
    // A value the line cannot carry leaves the entry as it was, rather than one that means another.
    if (const auto line = ScriptLine::withValue(entry, value))
        m_script.replace(row, *line);
    m_script.select(row);
}

std::optional<QString> ScriptEditor::openEntry()
{
    const int row = m_script.selected();
    if (row < 0)
        return std::nullopt;
    const QString entry = m_script.entry(row);
    // An address line is opened in the browser and still passes through valueText.
    if (ScriptLine::isAddressLine(entry))
        m_browser.navigate(entry);
    return ScriptLine::valueText(entry);
}

void ScriptEditor::removeSelected()
{
    const int row = m_script.selected();
    if (row < 0)
        return;
    m_script.remove(row);
    // With nothing selected, a second call removes nothing instead of taking the neighbour.
    m_script.clearSelection();
}

void ScriptEditor::MoveListboxItem(ListBox& ctrl, int FromIndex, int ToIndex)
{
    if (FromIndex < 0)
        FromIndex = ctrl.selected();
    const int count = ctrl.count();
    // Refuses a move past either end, and one with nothing selected: moving down then asks for row
    // 0, from row -1.
    if (ToIndex < 0 || ToIndex > count - 1 || FromIndex < 0 || FromIndex >= count)
        return;
    const QString text = ctrl.entry(FromIndex);
    ctrl.remove(FromIndex);
    // ToIndex is the position after the removal: moving A from 0 to 2 in A, B, C leaves B, C, then
    // inserts at 2, the end, for B, C, A.
    ctrl.insert(ToIndex, text);
    ctrl.select(ToIndex);
}

std::optional<QStringList> ScriptEditor::optionsOf(const QString& entry)
{
    const auto field = ScriptLine::splitFieldLine(entry);
    if (!field || (field->kind != FieldType::SelectOne && field->kind != FieldType::SelectMultiple))
        return std::nullopt;
    return m_browser.optionTexts(FormKey::fromText(field->formKey), field->element);
}

void ScriptEditor::pickOption(const QString& entry, int position, const QString& text)
{
    const std::optional<FieldType> type = typeOf(entry);
    std::optional<QString> line;
    // For option 2 with the text Red, select-one writes "=Red" and select-multiple "=2"; any other
    // type leaves `line` empty and adds nothing.
    if (type == FieldType::SelectOne)
        line = ScriptLine::withValue(entry, text);
    else if (type == FieldType::SelectMultiple)
        line = ScriptLine::withValue(entry, QString::number(position));
    if (line)
        m_script.append(*line);
}

void ScriptEditor::record(const RecordedStep& step)
{
    using Kind = RecordedStep::Kind;
    // A link step carries no form or element, so it must leave before the field entry is built.
    if (step.kind == Kind::Link) {
        m_script.append(ScriptLine::linkLine(step.position));
        return;
    }
    const std::optional<QString> entry = ScriptLine::fieldEntry(step.formKey, step.type, step.element);
    if (!entry)
        return;
    switch (step.kind) {
    case Kind::Value:
        recordValue(*entry, step);
        return;
    case Kind::List:
        // One line per chosen option; a list with none chosen adds no line.
        for (const RecordedStep::Option& option : step.options)
            pickOption(*entry, option.position, option.text);
        return;
    case Kind::Checkbox:
        if (const auto line =
                ScriptLine::withValue(*entry, step.checked ? QStringLiteral("1") : QStringLiteral("0")))
            m_script.append(*line);
        return;
    case Kind::Radio:
        if (const auto line = ScriptLine::withValue(*entry, QString::number(step.position)))
            m_script.append(*line);
        return;
    case Kind::Submit:
        m_script.append(*entry);
        return;
    case Kind::Link:
        return;
    }
}

void ScriptEditor::recordValue(const QString& entry, const RecordedStep& step)
{
    // Typed again into the same field: the line before takes the new text, in its own column.
    const int last = m_script.count() - 1;
    std::optional<int> column;
    if (last >= 0 && m_script.entry(last).startsWith(entry)) {
        column = ScriptLine::valueColumn(m_script.entry(last));
        m_script.remove(last);
    }
    // A literal the line cannot carry (an "=", a line break) goes into a column too, and so does a
    // password: no password is written into the script.
    std::optional<QString> line;
    if (!column && !m_autoValue && step.type != QLatin1String("password"))
        line = ScriptLine::withValue(entry, step.value);
    if (!line) {
        if (!column)
            column = m_autoValueCount;
        line = ScriptLine::withValue(entry, ScriptLine::columnReference(*column));
        if (!line)
            return;
        // With the counter at 2, typing Ann records "={2}" and moves the counter to 3. Typing Bob
        // over it reuses column 2: the same line is the key, so Bob replaces Ann as the sample,
        // and as 2 is not 3 the counter stays.
        m_recordedSamples.insert(*line, step.value);
        if (*column == m_autoValueCount)
            ++m_autoValueCount;
    }
    m_script.append(*line);
}

std::optional<QString> ScriptEditor::recordedSample(const QString& line) const
{
    // The whole line is the key, so changing its value in the script loses the sample.
    const auto found = m_recordedSamples.constFind(line);
    return found == m_recordedSamples.cend() ? std::nullopt : std::optional(*found);
}
