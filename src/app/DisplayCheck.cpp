#include "DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace {

// How a user starts the program `name` of this program's folder: `quillan-run` when the folder is on
// the search path, `./build/quillan-run` beside a program started as `./build/quillan`.
QString programCommand(const QString& programPath, const QString& name)
{
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return name; // found through the search path
    const QString folder = programPath.left(slash + 1);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QStringList searchPath =
        qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& entry : searchPath) {
        if (!canonical.isEmpty() && QFileInfo(entry).canonicalFilePath() == canonical)
            return name;
    }
    return folder + name;
}

} // namespace

QString DisplayCheck::missingDisplayMessage(const QString& programPath)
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
               "example:  xvfb-run %1   (Debian package xvfb)\n"
               "Scripts also run without any display:  %2 SCRIPT\n")
        .arg(programCommand(programPath, QStringLiteral("quillan")),
             programCommand(programPath, QStringLiteral("quillan-run")));
#else
    Q_UNUSED(programPath);
    return {};
#endif
}
