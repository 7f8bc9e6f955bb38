#pragma once

#include "execution/page/ElementWait.h"
#include "execution/page/PageWaiter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class SettingsStore;

/// How runs go, as the user set it: read once from the settings store by the program, which may
/// change fields before it hands the value to its BrowserSession (quillan-run's command line does).
/// A new setting of runs is a field here, read in read(), and used where it counts.
struct RunSettings
{
    /// Seconds a wait gives up on its page after.
    int pageTimeoutSeconds = PageWaiter::DefaultTimeoutSeconds;
    /// Milliseconds a step waits for a form, field or link that the page builds late; 0: none.
    int elementWaitMs = ElementWait::DefaultLimitMs;
    /// SHA-256 fingerprints of certificates accepted although the system does not trust them.
    QList<QByteArray> trustedCertificates;
    /// The pieces of the setting of trusted certificates that are no fingerprint, for a program to tell.
    QStringList notFingerprints;
    /// The most pages a run drives at once (ScriptRunner::setPages()).
    int pages = 1;
    /// Runs keep a journal (RunJournal) and pictures of their failures.
    bool keepsJournal = true;
    /// The journal's file; empty for one file a day in the folder "journal" of the user data folder.
    QString journalFile;
    /// CSS selectors of a site's error marks on a form it shows again; empty: none are looked for.
    QString errorMarks = defaultErrorMarks();

    static QString defaultErrorMarks();
    /// What the store says, each key read by its one rule: a limit that is no number counts as its
    /// default, "0" turns the journal and the error marks off.
    static RunSettings read(const SettingsStore& settings);
};
