#include "shell/FlatComboLook.h"

#include "shell/ThinEdge.h"

#include <QPainter>

namespace {

// The triangle is as wide as the one that the window system draws in a combo box's button at this
// size: seven pixels, narrowing by one on each side per row.
constexpr int ArrowWidth = 7;
constexpr int ArrowHeight = (ArrowWidth + 1) / 2;

// The frame of the single-line look on the outermost pixels of `box`; in the sunken look an edge there,
// sunken or raised.
void outline(QPainter& painter, const FlatComboLook& look, const QRect& box, bool raised)
{
    if (!look.sunken)
        ThinEdge::draw(painter, box, look.fore, look.fore);
    else if (raised)
        ThinEdge::draw(painter, box, look.highlight, look.shadow);
    else
        ThinEdge::draw(painter, box, look.shadow, look.highlight);
}

} // namespace

QRect FlatComboLook::buttonBox(const QSize& size) const
{
    if (style == SimpleCombo)
        return {};
    if (sunken)
        return QRect(size.width() - ButtonWidth - 2, 2, ButtonWidth, size.height() - 4);
    return QRect(size.width() - ButtonWidth, 0, ButtonWidth, size.height());
}

QRect FlatComboLook::textArea(const QSize& size, const QRect& buttonBox)
{
    constexpr int left = 4;
    return QRect(left, 0, size.width() - buttonBox.width() - 3 - left, size.height());
}

QRect FlatComboLook::arrowBounds(const QRect& box)
{
    return QRect(box.left() + (box.width() - ArrowWidth) / 2, box.top() + (box.height() - ArrowHeight) / 2,
                 ArrowWidth, ArrowHeight);
}

void FlatComboLook::paint(QPainter& painter, const QSize& size) const
{
    const QRect whole(QPoint(0, 0), size);
    painter.fillRect(whole, back);
    outline(painter, *this, whole, false);

    const QRect box = buttonBox(size);
    if (box.isEmpty())
        return;
    painter.fillRect(box, buttonFace);
    outline(painter, *this, box, true);

    // Row by row rather than as a polygon: no smoothing, the same pixels at every size.
    const QRect arrow = arrowBounds(box);
    const QColor arrowColour = sunken ? windowText : fore;
    for (int row = 0; row < arrow.height(); ++row)
        painter.fillRect(QRect(arrow.left() + row, arrow.top() + row, arrow.width() - 2 * row, 1),
                         arrowColour);

    if (style != DropDownList || text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(fore);
    const QRect area = textArea(size, box);
    // Cut off at the end of its area.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
