#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

/// Colour numbers as the controls' colour properties hold them: a plain RGB value with the red in the
/// lowest byte, or, with the high bit set, the number of a system colour, which follows whatever the
/// palette of the control says at the moment it is drawn.
namespace OleColor {

constexpr quint32 SystemColor = 0x80000000;
constexpr quint32 SystemWindow = SystemColor | 5;
constexpr quint32 SystemWindowText = SystemColor | 8;
constexpr quint32 SystemButtonFace = SystemColor | 15;
constexpr quint32 SystemButtonShadow = SystemColor | 16;
constexpr quint32 SystemButtonHighlight = SystemColor | 20;

/// The colour that `colour` stands for with `palette` (in its current colour group); black for a
/// number that names no colour.
QColor TranslateColor(quint32 colour, const QPalette& palette);

} // namespace OleColor
