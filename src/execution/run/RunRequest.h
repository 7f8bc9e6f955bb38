#pragma once

#include "execution/records/RecordChoice.h"
#include "execution/run/RunStart.h"

#include <QString>

/// One run asked for: made where the asking is read (the window's button, a schedule's entry, a hot
/// folder's script, quillan-run's command line) and handed on as it is to the runner.
struct RunRequest
{
    /// The script file.
    QString script;
    RecordChoice records = RecordChoice::eachRecord();
    /// The data file is deleted after the run; the records not sent stay in it.
    bool deleteDataFile = false;
    /// For the journal.
    RunStart startedBy = RunStart::Button;
    /// quillan-service asked for it (an interval entry or a hot folder of the service), for the journal.
    bool byService = false;
};
