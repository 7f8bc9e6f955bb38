#include "DisplayCheck.h"

#include <QtGlobal>

QString DisplayCheck::missingDisplayMessage()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A platform without a display (offscreen, vnc, ...) was chosen on purpose.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
        !platform.startsWith(QLatin1String("wayland")))
        return {};
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral(
        "quillan: no graphical display was found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "The window needs a graphical session. Without one, start it under a virtual display, for\n"
        "example:  xvfb-run ./build/quillan   (Debian package xvfb)\n"
        "Scripts also run without any display:  ./build/quillan-run SCRIPT\n");
#else
    return {};
#endif
}
