#pragma once

#include <QtGlobal>

class QWidget;

/// The extended style of a control: bits that add to its standard look, kept in the control's
/// "ExStyle" property. Of them the windows draw the static edge (see ClassicFrameStyle).
namespace ExStyle {

/// A thin sunken edge around the control, which is drawn inside it.
constexpr quint32 StaticEdge = 0x20000;

quint32 of(const QWidget* window);
/// Gives `window` the extended style `exStyle` and draws its frame anew at once; its place and size
/// stay.
void ApplyExStyle(QWidget* window, quint32 exStyle);

} // namespace ExStyle
