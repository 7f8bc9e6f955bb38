#pragma once

#include <QString>

/// Whether the window program can show its window at all: on Linux and other X11 or Wayland systems
/// without a display, Qt would abort with a message about its platform plug-in that few users can
/// read. Checked before the application object exists.
namespace DisplayCheck {

/// What to tell the user when the window cannot be shown here; empty text when it can (or when the
/// platform is chosen explicitly, such as offscreen). `programPath` is the program as it was started
/// (argv[0]): the programs are named as the user can start them from there, by name alone where the
/// program's folder is on the search path (installed), else by the path it was started with.
QString missingDisplayMessage(const QString& programPath);

} // namespace DisplayCheck
