#pragma once

#include "execution/records/PassOutcome.h"

/// How a run as a whole ended.
enum class RunOutcome {
    Completed,  ///< the passes were made and the data file finished
    EndedEarly, ///< script missing, first line no address, or the data file missing, unreadable or not to
                ///< be consumed as asked: nothing was sent
    Stopped,    ///< a stop ended it; the data file was finished for the passes that went through, and
                ///< every record not sent stays
    Busy,       ///< another run was in progress; nothing was done
    GaveUp,     ///< the site is broken (its start page did not load, or passes in a row did not go
                ///< through), or the progress record failed: the records not yet tried stay in the data file
};

/// What became of a run's passes, counted once as each ends: the error label, the result and the
/// journal's report all read this one count.
struct RunTally
{
    int passes = 0;     ///< passes ended, also those a stop ended before their record was sent
    int sent = 0;       ///< passes that went through
    int refused = 0;    ///< passes whose record was refused, by the run or by the site
    int notThrough = 0; ///< passes that did not go through

    /// Passes whose record went to "error.txt".
    int errorCount() const { return refused + notThrough; }
    /// Passes whose record was tried: all but those a stop ended before it was sent.
    int tried() const { return sent + errorCount(); }

    void count(PassOutcome outcome)
    {
        ++passes;
        switch (outcome) {
        case PassOutcome::WentThrough:
            ++sent;
            break;
        case PassOutcome::Refused:
        case PassOutcome::RefusedBySite:
            ++refused;
            break;
        case PassOutcome::NotThrough:
            ++notThrough;
            break;
        case PassOutcome::NotTried:
            break;
        }
    }
};

/// A run's end, as whoever started it hears it.
struct RunResult : RunTally
{
    RunOutcome outcome = RunOutcome::Completed;
    bool fault = false; ///< the data file, its progress record or "error.txt" failed (a message said how)
    /// A task of a split data file found records in the data file as it ended, for its next share.
    bool recordsWaiting = false;
};
