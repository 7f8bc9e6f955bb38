#pragma once

#include "authoring/ListBox.h"

#include <QHash>
#include <QStringList>

#include <optional>

class Browser;
class LinkList;
struct RecordedStep;

/// The script being written: the script list, one entry per script line, and the operations that
/// build it from picked fields and links, typed lines and values.
class ScriptEditor
{
public:
    /// The value box's presets, in the order the box lists them.
    static const QStringList ValuePresets;

    explicit ScriptEditor(Browser& browser);

    ListBox& script() { return m_script; }

    /// "Auto Value": a picked field gets the next column reference as its value.
    bool autoValue() const { return m_autoValue; }
    void setAutoValue(bool on) { m_autoValue = on; }
    /// The number of the next automatic column reference.
    qint32 autoValueCount() const { return m_autoValueCount; }

    /// Appends the selected field entry: a submit entry unchanged, any other with "={n}" while "Auto
    /// Value" is on (n counting up), else unchanged. Nothing when no entry is selected, or when the
    /// entry's line could not carry a column (the letters http in it): n then stays for the next field.
    void pickField(const ListBox& fields);
    /// Appends the selected link's line, ";href;n;". Nothing when no link is selected.
    void pickLink(const LinkList& links);
    /// Appends a typed line as it stands ("Add").
    void add(const QString& text);
    /// Gives the selected entry the value: replaces what follows its first "=", or appends "=" and the
    /// value. Address lines, an empty selection and a value that the line could not carry (an "=", a
    /// line break, the letters http) leave the entry as it is.
    void setValue(const QString& value);
    /// Opens the selected entry: an address line is navigated to; the value of an entry with "=" is
    /// returned for the value box.
    std::optional<QString> openEntry();
    /// Removes the selected entry; afterwards none is selected.
    void removeSelected();
    void clear()
    {
        m_script.clear();
        m_recordedSamples.clear();
    }
    /// Column numbers start again at 0: what was typed for the old ones belongs to no line any more.
    void reset()
    {
        m_autoValueCount = 0;
        m_recordedSamples.clear();
    }

    /// Moves entry `FromIndex` (below 0: the selected one) to `ToIndex` and selects it there; nothing
    /// when either is not a position of the list.
    static void MoveListboxItem(ListBox& ctrl, int FromIndex, int ToIndex);
    void moveSelectedUp() { MoveListboxItem(m_script, -1, m_script.selected() - 1); }
    void moveSelectedDown() { MoveListboxItem(m_script, -1, m_script.selected() + 1); }

    /// The options of the list that a "select-one" or "select-multiple" field entry names, as the page
    /// shows them; nothing for other entries or when the page has no such list.
    std::optional<QStringList> optionsOf(const QString& entry);
    /// Appends the entry with "=" and the option's text (select-one) or its position (select-multiple);
    /// nothing when the line could not carry that text.
    void pickOption(const QString& entry, int position, const QString& text);

    /// Appends the lines of a step the person took in the page while recording: a typed value as the
    /// next column while "Auto Value" is on (the text becomes that column's sample), else as it stands; a
    /// password always as a column, so that none is written into the script; the chosen options, the
    /// box's state, the radio button's position, the submit button or the link. A value typed again
    /// into the field of the line before replaces that line's value. Nothing when the format cannot
    /// carry the step.
    void record(const RecordedStep& step);
    /// The text typed while recording for the field that the script line `line` (as recorded, with its
    /// column) fills; nothing for any other line, an edited or opened one included.
    std::optional<QString> recordedSample(const QString& line) const;

private:
    void recordValue(const QString& entry, const RecordedStep& step);

    Browser& m_browser;
    ListBox m_script;
    bool m_autoValue = true;
    qint32 m_autoValueCount = 0;
    QHash<QString, QString> m_recordedSamples; ///< by the line recorded
};
