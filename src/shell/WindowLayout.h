#pragma once

#include "shell/Twips.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class ListBox;

/// Building the windows as they were laid out: controls named by their designer names, placed in twips
/// relative to the containing frame, in the fonts of their kind.
namespace WindowLayout {

/// The font of that family; where the system lacks it, a sans-serif font of about the same width
/// rather than the system's default, which is often much wider than the layout allows.
QFont fontOf(const QString& family, qreal points, bool bold = false);
/// Both windows and the controls without a font of their kind: MS Sans Serif 8.25.
QFont windowFont();
/// Buttons: Verdana 8.25.
QFont buttonFont();
/// List boxes, text boxes and combo boxes: Courier New 8.25.
QFont textFont();
/// Captions of the script-creation area: MS Sans Serif 8.25 bold.
QFont captionFont();
/// Shows a caption's text in that colour; the red of the captions is &H000000FF&.
void paintCaption(QWidget* widget, const QColor& colour);
inline const QColor CaptionRed{0xFF, 0, 0};

/// Gives the control its designer name (as objectName) and its place: left, top, width and height in
/// twips, relative to its parent.
template <typename Widget> Widget* place(Widget* widget, const QString& name, const QRect& twips)
{
    widget->setObjectName(name);
    widget->setGeometry(Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
    return widget;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& twips);
/// A caption of the script-creation area, red where `red` says so, its text at the top as the layout
/// has it (a caption may reach under the control below it).
QLabel* caption(QWidget* parent, const QString& name, const QString& text, const QRect& twips, bool red);
QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& twips);
/// A list box showing `list`: read-only, one entry selected at a time, rows of one height so that
/// thousands of entries are laid out at once.
QListView* listBox(QWidget* parent, const QString& name, const QRect& twips, ListBox& list);

} // namespace WindowLayout
