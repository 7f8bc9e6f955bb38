/*
 * Takes over the painting of combo boxes through an event filter that is a child of its box.
 * SubclassCombos() installs the filter and stores the wanted look as a property on the box; each
 * later paint event then gathers style, colours, text and font from the box and hands them to
 * FlatComboLook. No look is cached in the filter, so a changed property shows at the next paint.
 */
#include "shell/ComboSubclass.h"

#include "shell/FlatComboLook.h"
#include "shell/OleColor.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

const char* const FixedSingleProperty = "FixedSingle";

// Only a property that was never set gives `otherwise`; a stored 0 is a value and is kept.
quint32 colourProperty(const QWidget* widget, const char* name, quint32 otherwise)
{
    const QVariant value = widget->property(name);
    return value.isValid() ? value.toUInt() : otherwise;
}

FlatComboLook::Style styleOf(const QComboBox* combo)
{
    const QVariant style = combo->property("Style");
    if (style.isValid())
        return FlatComboLook::Style(style.toInt());
    return combo->isEditable() ? FlatComboLook::DropDownCombo : FlatComboLook::DropDownList;
}

} // namespace

// `form` must itself be a window: window() of a box inside a mere child widget is never that
// widget, and no box would match.
void ComboSubclass::SubclassCombos(QWidget* form, qint16 FixedSingle)
{
    for (QComboBox* combo : form->findChildren<QComboBox*>()) {
        if (combo->window() != form)
            continue;
        // The child filter doubles as the mark that this box is done, so a repeated call adds no
        // second one. The box deletes it as its parent.
        if (!combo->findChild<ComboSubclass*>(QString(), Qt::FindDirectChildrenOnly))
            combo->installEventFilter(new ComboSubclass(combo));
        // -1 and 1 both store 1.
        combo->setProperty(FixedSingleProperty, qAbs(int(FixedSingle)));
        combo->update();
    }
}

ComboSubclass::ComboSubclass(QComboBox* combo) : QObject(combo) {}

bool ComboSubclass::eventFilter(QObject* watched, QEvent* event)
{
    // Only the painting is taken over. A box being destroyed is no combo box any more and is left be.
    if (event->type() != QEvent::Paint)
        return false;
    auto* combo = qobject_cast<QComboBox*>(watched);
    // A missing property reads as 0 here and so means flat.
    if (!combo || combo->property("Appearance").toInt() != 0)
        return false;
    PaintFlatCombo(combo);
    // True keeps the event from the box, whose own painting would otherwise cover this one.
    return true;
}

void ComboSubclass::PaintFlatCombo(QComboBox* combo) const
{
    // The palette in the colour group of the box's state (disabled, inactive window) at this moment.
    QStyleOption state;
    state.initFrom(combo);
    const QPalette& palette = state.palette;
    const auto colour = [&palette](quint32 number) { return OleColor::TranslateColor(number, palette); };

    FlatComboLook look;
    look.style = styleOf(combo);
    look.sunken = combo->property(FixedSingleProperty).toInt() != 0;
    look.fore = colour(colourProperty(combo, "ForeColor", OleColor::SystemWindowText));
    look.back = colour(colourProperty(combo, "BackColor", OleColor::SystemWindow));
    look.buttonFace = colour(OleColor::SystemButtonFace);
    look.windowText = colour(OleColor::SystemWindowText);
    look.shadow = colour(OleColor::SystemButtonShadow);
    look.highlight = colour(OleColor::SystemButtonHighlight);
    // With nothing selected the index is -1 and the text keeps its initial value.
    if (combo->currentIndex() >= 0)
        look.text = combo->itemText(combo->currentIndex());
    look.font = combo->font();

    // Painting on a widget works only during its paint event, so this method must be reached
    // through eventFilter().
    QPainter painter(combo);
    look.paint(painter, combo->size());
}
