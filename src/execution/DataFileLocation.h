#pragma once

#include <QString>

/// Where the data file that a script links to lies, found the way a run finds it.
namespace DataFileLocation {

/// The data file that a data-file line names: `linkedPath` as given when that names a file (relative
/// to the current folder), else beside the script; empty when neither holds it.
QString find(const QString& linkedPath, const QString& scriptPath);

/// The path that the script at `scriptPath` links to in its data-file line (the second non-empty
/// line), as written there; empty when the script links none or cannot be read.
QString linkedPath(const QString& scriptPath);

} // namespace DataFileLocation
