#include "authoring/ScriptEditor.h"

#include "authoring/LinkList.h"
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
    m_script.clearSelection();
}

void ScriptEditor::MoveListboxItem(ListBox& ctrl, int FromIndex, int ToIndex)
{
    if (FromIndex < 0)
        FromIndex = ctrl.selected();
    const int count = ctrl.count();
    if (ToIndex < 0 || ToIndex > count - 1 || FromIndex < 0 || FromIndex >= count)
        return;
    const QString text = ctrl.entry(FromIndex);
    ctrl.remove(FromIndex);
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
    if (type == FieldType::SelectOne)
        line = ScriptLine::withValue(entry, text);
    else if (type == FieldType::SelectMultiple)
        line = ScriptLine::withValue(entry, QString::number(position));
    if (line)
        m_script.append(*line);
}
