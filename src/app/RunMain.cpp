// quillan-run: runs one script without the main window, for schedulers, shells and other programs.

#include "CheckCommand.h"
#include "ConsoleObserver.h"
#include "ConsoleText.h"
#include "RunCommandLine.h"
#include "StopSignals.h"

#include "camera/PrintedPageCamera.h"
#include "camera/ViewPageCamera.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "core/SystemClock.h"
#include "execution/journal/JournalReport.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/BrowserSession.h"
#include "execution/run/RunSettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

enum ExitStatus {
    RanClean = 0,
    RefusedRecords = 1,
    EndedEarly = 2,
    FileFault = 3,
    BadCommandLine = 64,
    BySignal = 128
};

} // namespace

int main(int argc, char** argv)
{
    const RunCommandLine commandLine = RunCommandLine::parse(ConsoleText::arguments(argc, argv));

    // Without a window the run needs no display at all.
    if (commandLine.action == RunCommandLine::Action::Help ||
        commandLine.action == RunCommandLine::Action::Invalid || !commandLine.show) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    EngineSetup::prepare();
    // stderr carries the run's messages for the caller to read; the libraries' notes on the display and
    // such stay out of it (QT_LOGGING_RULES brings them back), as does the page's console (AnsweringPage).
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));

    QApplication app(argc, argv);
    // From here on a stop signal ends the run at its next step, with its data file finished.
    StopSignals stops;
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    // A relative data-file path is looked up where the caller started the program first.
    RunEnvironment environment = RunEnvironment::forThisProgram();
    environment.dataFolder = QDir::currentPath();
    environment.task = commandLine.shard;

    switch (commandLine.action) {
    case RunCommandLine::Action::Help:
        ConsoleText::print(stdout, RunCommandLine::usage(environment));
        return RanClean;
    case RunCommandLine::Action::Invalid:
        ConsoleText::print(stderr, QStringLiteral("quillan-run: %1\n\n").arg(commandLine.error) +
                                       RunCommandLine::usage(environment));
        return BadCommandLine;
    case RunCommandLine::Action::Report: {
        // The day's files of the journal's folder, of a folder given, or the files given, named whole so
        // that the page links to them from wherever it is opened.
        QStringList journals;
        const QStringList given = commandLine.journals.isEmpty()
                                      ? QStringList{RunJournal::dayFolder(environment.userDataFolder)}
                                      : commandLine.journals;
        for (const QString& path : given) {
            const QFileInfo info(path);
            const QStringList found =
                info.isDir() ? JournalReport::dayFiles(info.absoluteFilePath(), commandLine.reportDay)
                             : QStringList{info.absoluteFilePath()};
            if (found.isEmpty() || !QFileInfo(found.first()).isFile()) {
                ConsoleText::print(
                    stderr, info.isDir()
                                ? QStringLiteral("quillan-run: there is no journal of %1 "
                                                 "in %2\n")
                                      .arg(commandLine.reportDay.toString(Qt::ISODate), path)
                                : QStringLiteral("quillan-run: there is no journal at %1\n").arg(path));
                return EndedEarly;
            }
            journals += found;
        }
        journals.removeDuplicates();
        ConsoleText::write(stdout, JournalReport::html(journals, commandLine.reportDay));
        return RanClean;
    }
    case RunCommandLine::Action::Run:
    case RunCommandLine::Action::Check:
        break;
    }
    const SettingsStore settings;
    // A settings file that could not be read, or not be used at all: the run goes on with what there is.
    if (!settings.damageNote().isEmpty())
        ConsoleText::printLine(stderr, settings.damageNote());
    RunSettings runSettings = RunSettings::read(settings);
    for (const QString& piece : runSettings.notFingerprints)
        ConsoleText::print(stderr,
                           QStringLiteral("quillan-run: the setting %1/%2 holds '%3', which is no SHA-256 "
                                          "fingerprint: it is ignored\n")
                               .arg(QString(SettingKeys::TrustedCertificates.section),
                                    QString(SettingKeys::TrustedCertificates.name), piece));
    commandLine.applyTo(runSettings);

    // The page that answers the page's dialogs itself, in a window or not. In a window its pictures are
    // drawn from that window, or from a view of the moment for the further pages beside it. Without
    // one they come from the engine's printing, as the service's do: making a view and drawing into it
    // happen in the loop that drives every page, which would stand still for them.
    const SystemClock clock;
    BrowserSession session(commandLine.show ? std::make_unique<AnsweringPage>()
                                            : WebEngineBrowser::createOffscreenPage(),
                           environment, clock, runSettings,
                           commandLine.show ? ViewPageCamera::maker() : PrintedPageCamera::maker());
    // Declared after the session, whose page it shows: it must go first.
    std::unique_ptr<QWebEngineView> view;
    if (commandLine.show) {
        view = std::make_unique<QWebEngineView>();
        view->setPage(session.page());
        view->setWindowTitle(QStringLiteral("quillan-run"));
        view->resize(1000, 700);
        view->show();
    }

    if (commandLine.action == RunCommandLine::Action::Check) {
        // The check changes nothing, so a stop signal may end it on the spot.
        QObject::connect(&stops, &StopSignals::stopRequested, &session, [](int number) {
            std::fflush(stdout);
            std::_Exit(BySignal + number);
        });
        return runCheck(commandLine.scriptPath, session, stdout, stderr);
    }
    ScriptRunner& runner = session.runner();
    ConsoleObserver observer(stdout, stderr);
    runner.setObserver(&observer);
    QObject::connect(&stops, &StopSignals::stopRequested, &runner, [&runner, &observer](int number) {
        observer.runMessage(
            QStringLiteral("quillan-run: signal %1 received: the run ends at its next step").arg(number));
        runner.requestStop();
    });

    // The run reacts to the page's events under this program's own loop, which ends with it.
    RunResult result;
    int errors = 0;
    // The picture of a failing page may come from a view of the moment, whose end must not end the loop.
    app.setQuitOnLastWindowClosed(false);
    // A task runs until a share it takes is empty: records that another task left in the data file, or
    // that arrived meanwhile, go to whichever task comes back for more.
    for (bool more = true; more;) {
        session.startRun(commandLine.request(), [&result](const RunResult& ended) {
            result = ended;
            QCoreApplication::exit(0);
        });
        if (runner.isRunning())
            app.exec();
        errors += result.errorCount();
        more = commandLine.shard.isSet() && result.outcome == RunOutcome::Completed && !result.fault &&
               stops.received() == 0 && result.recordsWaiting;
    }
    runner.setObserver(nullptr);
    ConsoleText::print(stdout, observer.errorLabel() + QLatin1Char('\n'));

    // A fault of the data file or "error.txt" needs a person most; then what the caller asked for.
    if (result.fault)
        return FileFault;
    if (stops.received() != 0)
        return BySignal + stops.received();
    switch (result.outcome) {
    case RunOutcome::Completed:
        return errors > 0 ? RefusedRecords : RanClean;
    case RunOutcome::EndedEarly:
    case RunOutcome::Stopped:
    case RunOutcome::Busy:
    case RunOutcome::GaveUp:
        break;
    }
    return EndedEarly;
}
