/*
 * Makes the controls that the frames share. Each builder creates the control as a child of its
 * parent, which then owns it, passes it through place for its name and its position in pixels, and
 * gives it the font of its kind.
 */
#include "shell/WindowLayout.h"

#include "authoring/ListBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

QFont WindowLayout::fontOf(const QString& family, qreal points, bool bold)
{
    QFont font(family);
    // The free fonts of the same widths (installed with the program); Verdana's own stand-in, the
    // system's default sans-serif font, is close enough to it.
    if (family == QLatin1String("Courier New"))
        font.setFamilies({family, QStringLiteral("Liberation Mono")});
    else if (family != QLatin1String("Verdana"))
        font.setFamilies({family, QStringLiteral("Liberation Sans")});
    // Set as a real number, because the integer setter could not hold a size such as 8.25.
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont WindowLayout::windowFont()
{
    return fontOf(QStringLiteral("MS Sans Serif"), 8.25);
}

QFont WindowLayout::buttonFont()
{
    return fontOf(QStringLiteral("Verdana"), 8.25);
}

QFont WindowLayout::textFont()
{
    return fontOf(QStringLiteral("Courier New"), 8.25);
}

QFont WindowLayout::captionFont()
{
    return fontOf(QStringLiteral("MS Sans Serif"), 8.25, true);
}

void WindowLayout::paintCaption(QWidget* widget, const QColor& colour)
{
    // Changes one role in a copy of the widget's palette, so its other colours stay. Child widgets
    // inherit the colour unless they set their own.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QPushButton* WindowLayout::button(QWidget* parent, const QString& name, const QString& caption,
                                  const QRect& twips)
{
    // The rectangle is in twips, 15 to the pixel: 3000, 450, 1590, 315 becomes 200, 30, 106, 21.
    auto* command = place(new QPushButton(caption, parent), name, twips);
    command->setFont(buttonFont());
    return command;
}

QLabel* WindowLayout::caption(QWidget* parent, const QString& name, const QString& text, const QRect& twips,
                              bool red)
{
    auto* label = place(new QLabel(text, parent), name, twips);
    label->setFont(captionFont());
    // A label centres its text vertically by default. "Url:" spans 210 to 540 twips while its box
    // begins at 435, so centred text could slip under the box.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (red)
        paintCaption(label, CaptionRed);
    return label;
}

QLineEdit* WindowLayout::textBox(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* edit = place(new QLineEdit(parent), name, twips);
    edit->setFont(textFont());
    return edit;
}

QListView* WindowLayout::listBox(QWidget* parent, const QString& name, const QRect& twips, ListBox& list)
{
    auto* view = place(new QListView(parent), name, twips);
    view->setFont(textFont());
    // The model comes first: setModel gives the view a new selection model, which would replace
    // the list's own if that were set before. The view owns neither, so the list must outlive it.
    view->setModel(&list.model());
    view->setSelectionModel(&list.selection());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Otherwise a double click, which the script list uses to open an entry, could start an edit.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformItemSizes(true);
    return view;
}
