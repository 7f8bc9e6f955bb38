#pragma once

#include <QString>

/// Whether another program still has a file open for writing, where the system can tell (Linux: the
/// open files of every process this user may look at); elsewhere always false.
namespace OpenForWriting {

bool byAnyProcess(const QString& path);

} // namespace OpenForWriting
