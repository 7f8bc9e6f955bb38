// quillan-service: runs the interval schedules and hot folders without a window, for servers and for a
// desktop session in which the window is not open.

#include "ConsoleText.h"
#include "ServiceCommandLine.h"
#include "ServiceLog.h"
#include "StopSignals.h"

#include "camera/PrintedPageCamera.h"
#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/BrowserSession.h"
#include "execution/run/RunSettings.h"
#include "scheduling/ScheduleService.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

/// The tests' short tick (milliseconds, both timers); unset in real use.
void applyTestPeriod(ScheduleService& schedules)
{
    bool isNumber = false;
    const int milliseconds = qEnvironmentVariableIntValue("QUILLAN_SERVICE_TICK_MS", &isNumber);
    if (isNumber && milliseconds > 0)
        schedules.setPeriods(std::chrono::milliseconds(milliseconds),
                             std::chrono::milliseconds(milliseconds));
}

} // namespace

int main(int argc, char** argv)
{
    const ServiceCommandLine commandLine = ServiceCommandLine::parse(ConsoleText::arguments(argc, argv));

    // No window, so no display: a server has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EngineSetup::prepare();
    // Its own lines, and the libraries' warnings only where they are its own subsystems'; the page's
    // console stays out (QT_LOGGING_RULES brings any of them back).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n"
                                                    "qt.*=false\n"
                                                    "default.warning=false\n"
                                                    "js.*=false\n"
                                                    "quillan.page.console=false"));

    QGuiApplication app(argc, argv);
    // From here on a stop signal ends a run at its next step, with its data file finished.
    StopSignals stops;
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    RunEnvironment environment = RunEnvironment::forThisProgram();

    if (commandLine.action != ServiceCommandLine::Action::Serve) {
        const QString usage = ServiceCommandLine::usage(
            SettingsStore::userFileName(), environment.programFolder, environment.userDataFolder);
        if (commandLine.action == ServiceCommandLine::Action::Help) {
            ConsoleText::print(stdout, usage);
            return ServiceCommandLine::Ended;
        }
        ConsoleText::print(stderr, QStringLiteral("quillan-service: %1\n\n%2").arg(commandLine.error, usage));
        return ServiceCommandLine::BadCommandLine;
    }

    SettingsStore settings;
    if (!settings.damageNote().isEmpty())
        qCWarning(serviceLog).noquote() << settings.damageNote();

    const SystemClock clock;
    // The journal's pictures of failed passes are drawn from the engine's printing: the service has no
    // view.
    BrowserSession session(WebEngineBrowser::createOffscreenPage(), environment, clock,
                           RunSettings::read(settings), PrintedPageCamera::maker());
    const std::unique_ptr<ScheduleService> schedules =
        ScheduleService::forSession(session, settings, clock, ScheduleService::Role::Service);

    // One runs a user's schedules: a second service has nothing to do. A window that runs them keeps
    // them until it is closed; this one takes over at its next tick then.
    if (!schedules->ownership().take()) {
        const ScheduleOwnership::Holder holder = schedules->ownership().holder();
        if (holder.program == QFileInfo(QCoreApplication::applicationFilePath()).fileName()) {
            ConsoleText::print(
                stderr, QStringLiteral("quillan-service: another quillan-service (pid %1) already runs this "
                                       "user's schedules; this one ends.\n")
                            .arg(holder.pid));
            return ServiceCommandLine::AlreadyRunning;
        }
    }

    ServiceLog log;
    session.runner().setObserver(&log);
    QObject::connect(schedules.get(), &ScheduleService::runStarted, &app,
                     [&log](const QString& script, bool hotFolder) { log.runStarted(script, hotFolder); });
    QObject::connect(
        schedules.get(), &ScheduleService::runEnded, &app,
        [&log](const QString& script, bool, const RunResult& result) { log.runEnded(script, result); });
    QObject::connect(schedules.get(), &ScheduleService::ownerChanged, &app, [&schedules] {
        if (schedules->runsSchedules())
            qCInfo(serviceLog).noquote() << QStringLiteral("runs the schedules from now on");
        else
            qCInfo(serviceLog).noquote()
                << schedules->ownerNote() << QStringLiteral("This service takes over when it ends.");
    });

    // A stop ends the run in progress at its next step; the program ends once it has.
    QObject::connect(&stops, &StopSignals::stopRequested, &app,
                     [&](int number) {
                         qCInfo(serviceLog).noquote()
                             << QStringLiteral("signal %1 received: ends after the current step").arg(number);
                         schedules->stop();
                         session.requestStop();
                         if (!session.isBusy())
                             QCoreApplication::quit();
                     });
    QObject::connect(&session, &BrowserSession::busyChanged, &app, [&stops](bool busy) {
        if (!busy && stops.received() != 0)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });

    applyTestPeriod(*schedules);
    schedules->load();
    qCInfo(serviceLog).noquote() << QStringLiteral("started, settings %1%2")
                                        .arg(settings.fileName(),
                                             schedules->runsSchedules()
                                                 ? QString()
                                                 : QStringLiteral("; ") + schedules->ownerNote());
    app.exec();
    session.runner().setObserver(nullptr);

    if (stops.received() != 0) {
        qCInfo(serviceLog).noquote() << QStringLiteral("stopped");
        return ServiceCommandLine::BySignal + stops.received();
    }
    return ServiceCommandLine::Ended;
}
