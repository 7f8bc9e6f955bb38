#pragma once

#include <QString>
#include <QStringList>

/// What `quillan-service` was asked to do, and its one help text (the manual page is made from it).
struct ServiceCommandLine
{
    enum class Action { Serve, Help, Invalid };
    /// Exit statuses, as --help lists them.
    enum ExitStatus { Ended = 0, AlreadyRunning = 2, BadCommandLine = 64, BySignal = 128 };

    Action action = Action::Serve;
    QString error; ///< why the command line is invalid

    /// Reads the arguments after the program name.
    static ServiceCommandLine parse(const QStringList& arguments);
    /// The usage text, naming the settings file it reads and where "error.txt" goes.
    static QString usage(const QString& settingsFile, const QString& programFolder,
                         const QString& userDataFolder);
};
