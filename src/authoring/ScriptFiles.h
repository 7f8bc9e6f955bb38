#pragma once

#include "authoring/AskForFile.h"

#include <QStringList>

class ListBox;

/// The script list to disk and back, and the data-file line that ties a script to its records.
/// Files are written as the runner reads them: UTF-8 without byte-order mark, every line ended by
/// CR LF; they are read with the runner's own reader.
namespace ScriptFiles {

/// Creates or replaces the file with the lines; false when it could not be written whole (the old
/// content then stays).
bool writeLines(const QString& path, const QStringList& lines);

/// "Save script": writes every entry as one line, selecting each in turn (the last stays selected).
/// False when cancelled or not written.
bool SaveScript(ListBox& script, const AskForFile& askForFile);
/// "Open script": appends the file's lines, empty ones included, after the entries already there.
bool OpenScript(ListBox& script, const AskForFile& askForFile);

/// "Link file": puts the data-file line after the first entry (as the only one into an empty list).
/// False, the list unchanged, when cancelled or when the path or separator cannot be written into the
/// line (a "|" or "}" in the path, for one).
bool LinkFile(ListBox& script, const QString& separator, const AskForFile& askForFile);

} // namespace ScriptFiles
