/*
 * Turns the service's arguments into one of three actions and builds the help text.
 * ServiceMain.cpp parses before it creates the application object, and calls usage() later, once
 * the folders are known, for any action but Serve. The same text then goes to stdout for help,
 * with status 0, or to stderr below the error, with status 64.
 */
#include "ServiceCommandLine.h"

// The first argument alone decides, since both ways through the loop return: "--help --x" gives
// Help, while "--x --help" gives Invalid with the error "unknown argument: --x". The program's
// name must not be in the list, or it would itself be refused as unknown.
ServiceCommandLine ServiceCommandLine::parse(const QStringList& arguments)
{
    ServiceCommandLine commandLine;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            commandLine.action = Action::Help;
            return commandLine;
        }
        commandLine.action = Action::Invalid;
        commandLine.error = QStringLiteral("unknown argument: %1").arg(argument);
        return commandLine;
    }
    // Reached only with an empty list; the action is still the member's default, Serve.
    return commandLine;
}

// The exit statuses and the signals in the text are written by hand, so a change to ExitStatus or
// to kSignals in StopSignals.cpp has to be made here too.
QString ServiceCommandLine::usage(const QString& settingsFile, const QString& programFolder,
                                  const QString& userDataFolder)
{
    // One arg() call with all three strings fills the places in a single pass, so a "%2" that
    // happens to be part of a path stays as it is.
    return QStringLiteral(
               "Usage: quillan-service [--help]\n"
               "\n"
               "Runs the interval schedules and hot folders of Quillan without a window and without a "
               "display,\n"
               "in a browser without a window, until it is stopped. It reads the same settings as the "
               "window:\n"
               "  %1\n"
               "so schedules, hot folders and both \"Activate\" switches are edited in the window's "
               "\"Schedule\"\n"
               "dialog (or by hand); every change counts from the next check on. Hot folders are checked "
               "every\n"
               "10 seconds, interval schedules every minute (the minutes count from the start of this "
               "program).\n"
               "\n"
               "Only one process of a user runs the schedules. While this one runs, the window still "
               "edits them\n"
               "but does not run them, and says so in its schedule dialog; a window that ran them first "
               "keeps\n"
               "them until it is closed, and this program takes over at its next check.\n"
               "\n"
               "Log: one line on stderr when a run starts and one when it ends, with the records sent, "
               "refused\n"
               "and not gone through, and a line for anything that went wrong with a run as a whole. "
               "Lines\n"
               "begin with their subsystem: quillan.service, quillan.schedule (interval schedules) or\n"
               "quillan.hotfolder; QT_LOGGING_RULES=\"quillan.*.debug=true\" adds a line per record that "
               "was\n"
               "refused or did not go through. Those records go to \"error.txt\" in %2, or in\n"
               "%3 when that folder cannot be written.\n"
               "\n"
               "SIGTERM, SIGINT and SIGHUP end it after the current step: every record of a run in "
               "progress\n"
               "went through and is out of its data file, or is still in the data file, or is in "
               "\"error.txt\".\n"
               "\n"
               "As a systemd user service:\n"
               "  systemctl --user enable --now quillan-service\n"
               "  journalctl --user -u quillan-service\n"
               "\n"
               "Exit status:\n"
               "  128 + N  stopped by signal N (143 for SIGTERM)\n"
               "  2        another quillan-service already runs this user's schedules\n"
               "  64       a bad command line\n"
               "  0        --help\n")
        .arg(settingsFile, programFolder, userDataFolder);
}
