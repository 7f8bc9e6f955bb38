#pragma once

#include <QObject>

class QComboBox;
class QWidget;

/// Paints a combo box flat in place of its own painting (see FlatComboLook), as long as the box lives.
/// It reads the box afresh for every paint; these properties of the box steer it:
/// - "Appearance": 0 (or none) flat, 1 three-dimensional, which keeps the box's own painting;
/// - "Style": a FlatComboLook::Style; without it an editable box is a drop-down combo, any other a
///   drop-down list;
/// - "ForeColor", "BackColor": colour numbers (see OleColor); without them the system's window-text
///   and window colours;
/// - "FixedSingle": 0 the single-line look, 1 the sunken look; set by SubclassCombos.
/// An editable box's edit field paints its own text; the painting goes around it.
class ComboSubclass : public QObject
{
    Q_OBJECT
public:
    /// Gives every combo box of the window `form` (not those of other windows inside it) the flat
    /// painting, once per box, and the look `FixedSingle` asks for (0 single line, anything else sunken)
    /// on every call; the boxes are drawn anew.
    static void SubclassCombos(QWidget* form, qint16 FixedSingle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ComboSubclass(QComboBox* combo);
    void PaintFlatCombo(QComboBox* combo) const;
};
