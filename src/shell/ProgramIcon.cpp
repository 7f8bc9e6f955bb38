/*
 * Paints a white quill on a blue rounded square, with every measure a fraction of the size asked
 * for, and bundles four such pictures into one icon.
 */
#include "shell/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ProgramIcon {

QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // A pen is centred on its outline, hence the half-pixel inset: at size 16 the pen is 1 pixel
    // wide and the border just fills the outermost pixels.
    const QRectF square(0.5, 0.5, size - 1.0, size - 1.0);
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x60), size / 16.0));
    painter.setBrush(QColor(0x2f, 0x6d, 0xb5));
    painter.drawRoundedRect(square, size / 6.0, size / 6.0);

    // A quill: a feather drawn as a curved blade from the lower left to the upper right.
    QPainterPath feather;
    feather.moveTo(size * 0.22, size * 0.80);
    feather.cubicTo(size * 0.30, size * 0.45, size * 0.55, size * 0.20, size * 0.82, size * 0.16);
    feather.cubicTo(size * 0.76, size * 0.42, size * 0.52, size * 0.66, size * 0.22, size * 0.80);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(feather);
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x60), size / 24.0));
    painter.drawLine(QPointF(size * 0.18, size * 0.86), QPointF(size * 0.62, size * 0.40));
    return pixmap;
}

QIcon create()
{
    QIcon icon;
    // QIcon scales a picture down but not up, so 64 is the largest it can show.
    for (const int size : {16, 32, 48, 64})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace ProgramIcon
