#pragma once

#include <QIcon>
#include <QPixmap>

/// The program's icon, for its windows and its tray icon. Drawn rather than shipped as a file, so that
/// the tray always has a picture to show.
namespace ProgramIcon {

QIcon create();
/// The icon at `size` pixels square; also drawn into the files that an install puts in place.
QPixmap draw(int size);

} // namespace ProgramIcon
