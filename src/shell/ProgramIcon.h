#pragma once

#include <QIcon>

/// The program's icon, for its windows and its tray icon. Drawn rather than shipped as a file, so that
/// the tray always has a picture to show.
namespace ProgramIcon {

QIcon create();

} // namespace ProgramIcon
