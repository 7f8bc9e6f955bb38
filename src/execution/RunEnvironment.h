#pragma once

#include <QString>

/// Where a run finds "replace.txt" and puts "error.txt" and its journal.
struct RunEnvironment
{
    RunEnvironment(QString programFolder = {}, QString userDataFolder = {})
        : programFolder(std::move(programFolder)), userDataFolder(std::move(userDataFolder))
    {
    }

    /// The folder of the program file.
    QString programFolder;
    /// The per-user data folder, for "error.txt" when the program's folder cannot be written, and for
    /// the journal.
    QString userDataFolder;
    /// Runs keep a journal (RunJournal) and pictures of their failures.
    bool keepsJournal = true;
    /// The journal's file; empty for one file a day in the folder "journal" of `userDataFolder`.
    QString journalFile;

    /// Settings key, in section "save", that turns the journal off with "0"; on by default.
    static const QString JournalKey;

    /// The running program's folder and the application's per-user data folder; the journal as the
    /// settings store says.
    static RunEnvironment forThisProgram();
};
