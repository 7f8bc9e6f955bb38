#pragma once

/// Who started a run, for its journal.
enum class RunStart {
    Button,        ///< "Run script" in the main window
    IntervalEntry, ///< an interval schedule fell due
    HotFolder,     ///< a script lay in a hot folder
    QuillanRun,    ///< the command line, through quillan-run
    Service,       ///< the service without a window
};
