#pragma once

#include <QtGlobal>

/// What a process and all its descendants (the engine's helper processes) use, read from /proc
/// (Linux; elsewhere every figure is negative: unknown).
namespace ProcessTree {

/// CPU time (user and system) used so far by `root` and its descendants, in ms.
double cpuMs(qint64 root);

struct Memory
{
    /// Resident memory of `root` alone (VmRSS), in MiB.
    double mainRssMiB = -1;
    /// Proportional set size of `root` and its descendants together, in MiB: memory the processes
    /// share is counted once, split between them, so the sum is what the tree costs the machine.
    double treePssMiB = -1;
    /// Processes in the tree, `root` included.
    int processes = 0;
};

Memory memory(qint64 root);

} // namespace ProcessTree
