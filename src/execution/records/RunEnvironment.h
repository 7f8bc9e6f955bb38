#pragma once

#include <QString>

class SettingsStore;

/// Where a run finds "replace.txt", puts "error.txt" and its journal, and looks for a data file named
/// by a relative path.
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

    static inline const QString CurrentFolder = QStringLiteral(".");

    /// Runs keep a journal (RunJournal) and pictures of their failures.
    bool keepsJournal = true;
    /// The journal's file; empty for one file a day in the folder "journal" of `userDataFolder`.
    QString journalFile{};
    /// CSS selectors of a site's error marks on a form it shows again (the setting "errormarks"); empty:
    /// none are looked for.
    QString errorMarks = defaultErrorMarks();

    static QString defaultErrorMarks();

    /// The running program's folder and the application's per-user data and configuration folders; a
    /// relative data-file path is looked up beside the script only; a journal is kept.
    static RunEnvironment forThisProgram();
    /// Takes what the settings say of runs: whether they keep a journal (the key "journal" of section
    /// "save" turns it off with "0") and the error marks. Read by the programs from the store they hold,
    /// so that nothing else opens the settings file.
    void readSettings(const SettingsStore& settings);
};
