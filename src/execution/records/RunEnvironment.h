#pragma once

#include "execution/records/ShardTask.h"

#include <QString>

/// Where a run finds "replace.txt", puts "error.txt" and its journal, and looks for a data file named
/// by a relative path. How runs go is RunSettings.
struct RunEnvironment
{
    /// The folder of the program file.
    QString programFolder;
    /// The per-user data folder, for "error.txt" when the program's folder cannot be written, and for
    /// the journal.
    QString userDataFolder;
    /// The per-user configuration folder, for "replace.txt" when the program's folder cannot be written.
    /// Empty unless named (its initialiser lets a brace list name only the folders before it).
    QString userConfigFolder{};

    /// Where a relative data-file path is looked up first, before the script's folder: a folder, or
    /// CurrentFolder for the program's current folder at the moment of the run (the window's file
    /// dialogs move it). Empty: the script's folder only.
    QString dataFolder = QString();

    /// The task of a split data file that the program's runs are (DataFileShards): they consume the
    /// task's own file, and "error.txt" and the journal carry the task in their names. Unset: none.
    ShardTask task = ShardTask();

    static inline const QString CurrentFolder = QStringLiteral(".");

    /// The running program's folder and the application's per-user data and configuration folders; a
    /// relative data-file path is looked up beside the script only.
    static RunEnvironment forThisProgram();
};
