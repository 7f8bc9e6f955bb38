#pragma once

#include "execution/records/PassOutcome.h"
#include "execution/run/RunResult.h"
#include "execution/run/RunStart.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

/// One pass over a script's lines as it ended, for each observer to put in its own words.
struct PassReport
{
    QString script;     ///< the script file's whole path
    QDateTime runStart; ///< of the run that made the pass
    int pass = 0;       ///< from 1
    int passCount = 0;
    QString dataFile;       ///< its path; empty when the script links none
    qsizetype dataLine = 0; ///< the record's line in the data file, from 1; 0 when there is none
    QString record;         ///< the record as the data file holds it
    /// Of a record refused for its fields: the values it holds and the value lines of the script.
    int recordFields = 0;
    int fieldsNeeded = 0;
    PassOutcome outcome = PassOutcome::WentThrough;
    QString reason;     ///< why it failed, in words
    int scriptLine = 0; ///< the script file's line where it failed, from 1; 0 when it did not fail
    QString address;    ///< of the page at its end, or at the failing step
    QDateTime start;
    qint64 durationMs = 0;
    /// The form of its deciding submit step left the browser: its data may have reached the server even
    /// when the answer failed, so sending the record again may send it twice.
    bool formLeft = false;
    /// A form of an earlier submit step (a login, a search) left the browser.
    bool earlierFormLeft = false;
    QString picture; ///< path of the picture of the page at the failing step; empty when none was taken

    bool failed() const { return ::failed(outcome); }
};

/// A run as a whole, once it has ended.
struct RunReport : RunTally
{
    QString script; ///< the script file's whole path
    RunStart startedBy = RunStart::Button;
    /// Started by quillan-service, which has no window to tell anyone: its runs are read in its log and
    /// the journal alone.
    bool byService = false;
    /// The "error.txt" that the run appended its failed records to; empty when it appended none.
    QString errorFile;
    QDateTime start;
    QDateTime end;
    RunOutcome outcome = RunOutcome::Completed;
    QStringList faults; ///< what went wrong with the run as a whole, as its messages said
    /// The data file as the script's data-file line names it; empty without that line.
    QString dataFile;
    bool dataFileMissing = false; ///< the data file was found nowhere, so nothing was sent
    /// Every pass after the first starts on the page that the pass before left, as the script has no
    /// line after its last submit line that leads back to its form (Script::strandingSubmit()).
    bool laterPassesStranded = false;
};
