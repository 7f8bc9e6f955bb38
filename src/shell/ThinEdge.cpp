/*
 * Draws a box's border as four filled strips, each one pixel thick and inside the box.
 */
#include "shell/ThinEdge.h"

#include <QPainter>

void ThinEdge::draw(QPainter& painter, const QRect& box, const QColor& upperLeft, const QColor& lowerRight)
{
    // One pixel short: in a box 10 wide it covers 9 and leaves the corner to the right line.
    painter.fillRect(QRect(box.left(), box.top(), box.width() - 1, 1), upperLeft);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height() - 1), upperLeft);
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), lowerRight);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), lowerRight);
}
