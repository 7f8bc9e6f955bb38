#include "shell/ClassicFrameStyle.h"

#include "shell/ExStyle.h"
#include "shell/ThinEdge.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

bool hasStaticEdge(const QWidget* widget)
{
    return widget && (ExStyle::of(widget) & ExStyle::StaticEdge);
}

} // namespace

ClassicFrameStyle::ClassicFrameStyle(QWidget* window)
    // A style of the program's kind of its own: a proxy takes over the style it is given.
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    setParent(window);
}

void ClassicFrameStyle::applyToFrames(QWidget* window)
{
    for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
        if (frame->window() == window)
            giveTo(frame);
    }
}

void ClassicFrameStyle::giveTo(QWidget* widget)
{
    QWidget* window = widget->window();
    auto* style = window->findChild<ClassicFrameStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style)
        style = new ClassicFrameStyle(window);
    if (widget->style() != style)
        widget->setStyle(style);
}

void ClassicFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    // The common drawing of a frame puts the caption on the line; many styles draw it above the box.
    if (control == CC_GroupBox)
        QCommonStyle::drawComplexControl(control, option, painter, widget);
    else
        QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect ClassicFrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl subControl, const QWidget* widget) const
{
    if (control == CC_GroupBox)
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void ClassicFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    // An etched line, nothing filled: some styles shade the inside of a frame.
    if (element == PE_FrameGroupBox)
        QCommonStyle::drawPrimitive(element, option, painter, widget);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ClassicFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !hasStaticEdge(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The edge takes the outermost pixels; the button keeps its whole look inside it.
    ThinEdge::draw(*painter, button->rect, button->palette.color(QPalette::Dark),
                   button->palette.color(QPalette::Light));
    QStyleOptionButton inside = *button;
    inside.rect = button->rect.adjusted(1, 1, -1, -1);
    QProxyStyle::drawControl(element, &inside, painter, widget);
}

int ClassicFrameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_GroupBox_TextLabelVerticalAlignment:
        return Qt::AlignVCenter;
    case SH_GroupBox_TextLabelColor:
        // The caption's own colour, which the windows set as the frame's text colour.
        return option ? int(option->palette.color(QPalette::WindowText).rgba()) : 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
