#pragma once

class QColor;
class QPainter;
class QRect;

namespace ThinEdge {

/// A one-pixel edge on the outermost pixels of `box`: the upper and left lines in `upperLeft`, the lower
/// and right lines in `lowerRight`, which also has the two corners where they meet the others.
void draw(QPainter& painter, const QRect& box, const QColor& upperLeft, const QColor& lowerRight);

} // namespace ThinEdge
