#pragma once

#include <QRect>
#include <QtGlobal>

/// The windows are laid out in twips (1440 to the inch). At 96 dots per inch 15 twips make one pixel,
/// which is the scale the layout was drawn for.
namespace Twips {

constexpr int PerPixel = 15;

constexpr int toPixels(int twips)
{
    return (twips + (twips >= 0 ? PerPixel / 2 : -PerPixel / 2)) / PerPixel;
}

/// A place given as left, top, width and height in twips.
constexpr QRect toPixels(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace Twips
