#pragma once

#include <QString>

/// Where a run finds "replace.txt" and puts "error.txt".
struct RunEnvironment
{
    /// The folder of the program file.
    QString programFolder;
    /// The per-user data folder, for "error.txt" when the program's folder cannot be written.
    QString userDataFolder;
    /// The per-user configuration folder, for "replace.txt" when the program's folder cannot be written.
    /// Empty unless named (its initialiser lets a brace list name only the folders before it).
    QString userConfigFolder{};

    /// The running program's folder and the application's per-user data and configuration folders.
    static RunEnvironment forThisProgram();
};
