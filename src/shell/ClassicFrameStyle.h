#pragma once

#include <QProxyStyle>

/// The frames of the windows as they were laid out, over whatever style the program has: a frame's
/// caption sits on the frame's top line, which it interrupts, and the frame is an etched line that
/// leaves the inside in the window's own colour; a button whose extended style has the static edge
/// (see ExStyle) gets a thin sunken edge, its own look drawn inside it.
///
/// One instance serves a window and lives as long as it.
class ClassicFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    /// Every frame of the window `window` (not those of other windows inside it) is drawn this way.
    static void applyToFrames(QWidget* window);
    /// `widget` is drawn this way, with the instance of its window.
    static void giveTo(QWidget* widget);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    explicit ClassicFrameStyle(QWidget* window);
};
