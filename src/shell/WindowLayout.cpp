#include "shell/WindowLayout.h"

QFont WindowLayout::fontOf(const QString& family, qreal points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
