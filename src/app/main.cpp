#include "DisplayCheck.h"

#include "camera/ViewPageCamera.h"
#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/BrowserSession.h"
#include "scheduling/ScheduleService.h"
#include "shell/CommonDialog.h"
#include "shell/FileDialogSeam.h"
#include "shell/Form1.h"
#include "shell/QtMessageSeam.h"
#include "shell/ScheduleWindowSetup.h"
#include "shell/SystemTrayIcon.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const QString programPath = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    if (const QString missing = DisplayCheck::missingDisplayMessage(programPath); !missing.isEmpty()) {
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
    // The window's browser, shared by the runs started by hand, page inspection and the generator; it
    // outlives the window.
    // A relative data-file path is looked up in the current folder first, where the file dialogs leave
    // it.
    RunEnvironment environment = RunEnvironment::forThisProgram();
    environment.dataFolder = RunEnvironment::CurrentFolder;
    // Its pictures of failed passes are drawn from the window's view of the page.
    BrowserSession session(std::make_unique<AnsweringPage>(), environment, clock,
                           Form1::runSettings(settings), ViewPageCamera::maker());
    // The schedules' runs (unless quillan-service runs them) go on a page of their own that no window
    // shows, so that they never take the page from under the hands of the person at the window. It is in
    // the same profile, so that a login made in the window counts for them as it did. Both outlive the
    // window.
    BrowserSession scheduleSession(WebEngineBrowser::createOffscreenPage(), environment, clock,
                                   Form1::runSettings(settings), ViewPageCamera::maker());
    const std::unique_ptr<ScheduleService> schedules =
        ScheduleService::forSession(scheduleSession, settings, clock, ScheduleService::Role::Window);
    Form1 form(settings, dialogs, tray, messages, session);
    addScheduleWindow(form, *schedules, scheduleSession, tray, dialogs, messages);
    QObject::connect(&form, &Form1::closed, &app, &QCoreApplication::quit);
    form.start();
    if (!settings.damageNote().isEmpty())
        messages.showError(&form, QStringLiteral("Quillan"), settings.damageNote());
    return app.exec();
}
