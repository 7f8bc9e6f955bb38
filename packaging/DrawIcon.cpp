// Draws the program's icon into PNG files for the desktop's icon theme, so that the installed icon is
// the one the windows show.

#include "shell/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Run by the build, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillan-draw-icon FOLDER SIZE...\n"
                             "writes FOLDER/SIZExSIZE/apps/quillan.png for each SIZE\n");
        return 64;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString subfolder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = folder.filePath(subfolder + QStringLiteral("/quillan.png"));
        if (size <= 0 || !folder.mkpath(subfolder) || !ProgramIcon::draw(size).save(path, "PNG")) {
            std::fprintf(stderr, "quillan-draw-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
