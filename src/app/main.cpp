#include "execution/EngineSetup.h"
#include "execution/SettingsStore.h"
#include "scheduling/SystemClock.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/QtMessageSeam.h"
#include "shell/SystemTrayIcon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    // The program ends when the main window is closed, not when its last visible window goes: a message
    // box of a scheduled run, closed while the main window sits hidden in the tray, must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    SettingsStore settings;
    CommonDialog dialogs;
    SystemTrayIcon tray;
    QtMessageSeam messages;
    SystemClock clock;
    Form1 form(settings, dialogs, tray, messages);
    // Owned by the main window, over which it is shown; it runs scripts in the main window's browser.
    auto* schedule = new Form2(
        settings, dialogs, messages, clock,
        [&form](const QString& FileList, qint16 delit, qint32 datasets) {
            return form.RunScript(FileList, delit, datasets);
        },
        &form);
    // The schedules start a run only while the browser is free, and the waiting ones once it is again.
    QObject::connect(&form.runner(), &ScriptRunner::runningChanged, schedule, &Form2::setBrowserBusy);
    form.setScheduleWindow(schedule);
    QObject::connect(&form, &Form1::closed, &app, &QCoreApplication::quit);
    form.start();
    return app.exec();
}
