#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

/// How a flat combo box is drawn: a one-pixel frame in the text colour, a 13-pixel button box in the
/// button-face colour that shares the frame's top, right and bottom lines, a downward triangle centred
/// in it, and for a drop-down list the selected item's text. Without a widget, so that the places can
/// be worked out and drawn anywhere.
struct FlatComboLook
{
    /// The kinds of combo box: with an edit field and a list, with the list always shown (no button),
    /// and a list without edit field.
    enum Style { DropDownCombo = 0, SimpleCombo = 1, DropDownList = 2 };

    Style style = DropDownCombo;
    /// The sunken look: edges in the shadow and highlight colours in place of the frame.
    bool sunken = false;
    QColor fore;       ///< frame, arrow and text (arrow: `windowText` in the sunken look)
    QColor back;       ///< background
    QColor buttonFace; ///< inside of the button box
    QColor windowText;
    QColor shadow;    ///< sunken look: upper and left edges of the box, lower and right of the button
    QColor highlight; ///< sunken look: the other edges
    /// The selected item's text, drawn only in a drop-down list; empty without a selection.
    QString text;
    QFont font;

    /// Width of the button box.
    static constexpr int ButtonWidth = 13;

    /// The button box in a control of `size`, empty for a simple combo box.
    QRect buttonBox(const QSize& size) const;
    /// Where the selected text goes: from x = 4 to 3 pixels before the button box, the full height.
    static QRect textArea(const QSize& size, const QRect& buttonBox);
    /// Where the downward triangle goes: seven pixels wide at the top, four rows high, centred in `box`.
    static QRect arrowBounds(const QRect& box);

    /// Draws the whole control onto `painter`, which covers a control of `size`.
    void paint(QPainter& painter, const QSize& size) const;
};
