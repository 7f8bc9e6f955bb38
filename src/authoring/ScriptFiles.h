#pragma once

#include "authoring/AskForFile.h"
#include "authoring/FileOutcome.h"

#include <QStringList>

class ListBox;

/// The script list to disk and back, and the data-file line that ties a script to its records.
/// Files are written as the runner reads them: UTF-8 without byte-order mark, every line ended by
/// CR LF; they are read with the runner's own reader.
namespace ScriptFiles {

/// Creates or replaces the file with the lines; false when it could not be written whole (the old
/// content then stays), and `why`, when given, says why.
bool writeLines(const QString& path, const QStringList& lines, QString* why = nullptr);

/// "Save script": writes every entry as one line, selecting each in turn (the last stays selected).
FileOutcome SaveScript(ListBox& script, const AskForFile& askForFile);
/// "Open script": appends the file's lines, empty ones included, after the entries already there. A
/// file that can be read only in part adds what was read, and fails.
FileOutcome OpenScript(ListBox& script, const AskForFile& askForFile);

/// "Link file": puts the data-file line after the first entry (as the only one into an empty list). A
/// data file that is there but cannot be read, or a path or separator that the line cannot carry (a
/// "|" or "}" in the path, for one), is not linked: a run could not use it.
FileOutcome LinkFile(ListBox& script, const QString& separator, const AskForFile& askForFile);

} // namespace ScriptFiles
