/*
 * Stores the style bits as a Qt property on the widget itself, so a widget without that property
 * reads as 0.
 */
#include "shell/ExStyle.h"

#include "shell/ClassicFrameStyle.h"

#include <QWidget>

namespace {

const char* const ExStyleProperty = "ExStyle";

} // namespace

quint32 ExStyle::of(const QWidget* window)
{
    return window->property(ExStyleProperty).toUInt();
}

void ExStyle::ApplyExStyle(QWidget* window, quint32 exStyle)
{
    window->setProperty(ExStyleProperty, exStyle);
    ClassicFrameStyle::giveTo(window);
    window->repaint();
}
