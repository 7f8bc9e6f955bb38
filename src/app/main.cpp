#include "DisplayCheck.h"

#include "execution/AnsweringPage.h"
#include "execution/BrowserSession.h"
#include "execution/EngineSetup.h"
#include "execution/RunEnvironment.h"
#include "execution/SettingsStore.h"
#include "scheduling/SystemClock.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/Form2.h"
#include "shell/QtMessageSeam.h"
#include "shell/SystemTrayIcon.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const QString missing = DisplayCheck::missingDisplayMessage(); !missing.isEmpty()) {
        std::fputs(missing.toLocal8Bit().constData(), stderr);
        return 1;
    }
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
    // The window's browser, shared by runs, page inspection, the generator and the schedules; it
    // outlives the window.
    BrowserSession session(std::make_unique<AnsweringPage>(), RunEnvironment::forThisProgram());
    Form1 form(settings, dialogs, tray, messages, session);
    // Owned by the main window, over which it is shown; it runs scripts in the main window's browser.
    auto* schedule = new Form2(
        settings, dialogs, messages, clock,
        [&form](const QString& FileList, qint16 delit, qint32 datasets) {
            return form.RunScript(FileList, delit, datasets);
        },
        &form);
    // The schedules start a run only while the browser is free (no run, no walk of the generator), and
    // the waiting ones once it is again.
    QObject::connect(&session, &BrowserSession::busyChanged, schedule, &Form2::setBrowserBusy);
    form.setScheduleWindow(schedule);
    QObject::connect(&form, &Form1::closed, &app, &QCoreApplication::quit);
    form.start();
    return app.exec();
}
