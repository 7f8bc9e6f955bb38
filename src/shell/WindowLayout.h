#pragma once

#include "shell/Twips.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

/// Building the windows as they were laid out: controls named by their designer names and placed in
/// twips.
namespace WindowLayout {

QFont fontOf(const QString& family, qreal points, bool bold = false);

/// Gives the control its designer name (as objectName) and its place: left, top, width and height in
/// twips, relative to its parent.
template <typename Widget> Widget* place(Widget* widget, const QString& name, const QRect& twips)
{
    widget->setObjectName(name);
    widget->setGeometry(Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height()));
    return widget;
}

} // namespace WindowLayout
