#pragma once

#include <QString>

/// Where the data file that a script links to lies, found the way a run finds it.
namespace DataFileLocation {

/// The data file that a data-file line names: `linkedPath` when it is absolute; a relative one in
/// `dataFolder` first (RunEnvironment::dataFolder; "." the current folder, empty none), then beside the
/// script. Empty when none holds it. Something that is no regular file (a pipe) counts as found, so
/// that the run can say what stands there.
QString find(const QString& linkedPath, const QString& scriptPath, const QString& dataFolder);

/// The path that the script at `scriptPath` links to in its data-file line (the second non-empty
/// line), as written there; empty when the script links none or cannot be read.
QString linkedPath(const QString& scriptPath);

} // namespace DataFileLocation
