// Draws the schedule window with a few schedules and a hot folder into a PNG for the README:
//   build/quillan-schedule-screenshot [output.png]   (default: docs/schedule-window.png)
// Runs under the offscreen platform, so it needs no display, and leaves the user's settings alone.

#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "scheduling/ScheduleService.h"
#include "scheduling/ScheduleStore.h"
#include "shell/ComboSubclass.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form2.h"
#include "shell/QtMessageSeam.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(QUILLAN_SOURCE_DIR "/docs/schedule-window.png");

    QTemporaryDir work;
    SettingsStore settings(work.filePath(QStringLiteral("Quillan.ini")));
    ScheduleStore store(settings);
    store.addSchedule({0, QStringLiteral("/home/anna/jobs/newsletter.qls"), QStringLiteral("60"),
                       QStringLiteral("Mo"), QStringLiteral("5")});
    store.addSchedule({0, QStringLiteral("/home/anna/jobs/newsletter.qls"), QStringLiteral("60"),
                       QStringLiteral("Th"), QStringLiteral("5")});
    store.addSchedule({0, QStringLiteral("/home/anna/jobs/stock-check.qls"), QStringLiteral("15"),
                       QStringLiteral("Fr"), QStringLiteral("1")});
    store.addHotFolder(QStringLiteral("/srv/quillan/orders"));
    store.setIntervalSwitch(true);
    store.setHotFolderSwitch(true);

    CommonDialog dialogs;
    QtMessageSeam messages;
    SystemClock clock;
    // The picture runs nothing: the timers' first ticks come long after it is taken.
    ScheduleService service(
        settings, clock, [](const RunRequest&, const RunGate::Done&) { return false; },
        ScheduleService::Role::Window, work.filePath(QStringLiteral("schedules.lock")));
    Form2 schedule(service, dialogs, messages);
    schedule.load();
    // The main window's start-up gives the day box its flat look; there is no main window here.
    ComboSubclass::SubclassCombos(&schedule, 0);
    schedule.findChild<QLineEdit*>(QStringLiteral("Text2"))
        ->setText(QStringLiteral("/home/anna/jobs/stock-check.qls"));
    schedule.show();
    QCoreApplication::processEvents();

    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!schedule.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(output)));
    return 0;
}
