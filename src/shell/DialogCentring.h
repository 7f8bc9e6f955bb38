#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

/// Where the dialogs of `CommonDialog` open: over the middle of their owner, or of the primary screen.
namespace DialogCentring {

/// Top-left corner that puts a window of `dialog` size over the middle of `area`:
/// area.left + area.width / 2 - dialog.width / 2 (and the same downwards), computed in floating point
/// and rounded to the nearest whole pixel, an exact half to the even neighbour.
QPoint centredPosition(const QRect& area, const QSize& dialog);

/// The rectangle a dialog is centred over: `owner`'s window frame when `centerOnOwner` is set and
/// there is an owner, else the primary screen.
QRect centringArea(const QWidget* owner, bool centerOnOwner);

/// Moves `dialog` to the middle of centringArea() once, when it is first shown, with the size it has
/// then; later moves and shows are the user's business.
void centreWhenFirstShown(QWidget* dialog, QWidget* owner, bool centerOnOwner);

} // namespace DialogCentring
