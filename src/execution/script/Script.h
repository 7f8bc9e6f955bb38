#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// A script file read once, for the run and for the check alike: its non-empty lines, each with the
/// place where it stands in the file, since empty lines neither count nor end the script.
struct Script
{
    QStringList lines;      ///< the non-empty lines, in file order
    QList<int> lineNumbers; ///< where each of them stands in the file, from 1
    /// False when a line after the first says "journal{off}": the script's runs keep no journal. Every
    /// reader runs such a line as one of fewer than three fields: it does nothing.
    bool keepsJournal = true;

    /// The lines, each followed by CR LF.
    QString text() const;
    /// The fields that a well-formed data record carries (ScriptLine::isValueLine()).
    int valueLineCount() const;
    /// The submit line (an index into `lines`) after which no line leads anywhere, when the first command
    /// line, at `firstIndex`, needs a form that only the page before can show: every pass after the first
    /// then starts on the page that this submit line's sending opened, which need not show the form
    /// again. -1 when each pass finds its own way (it opens an address, or follows a link, first; or its
    /// last lines lead back).
    int strandingSubmit(int firstIndex) const;

    struct Reading;
    /// Reads the script file at `path` whole. Whatever else stands there (a pipe, a device) is never
    /// opened, so that it cannot hold the reader up for good; a file that exists but cannot be read
    /// counts as empty, and is refused for its first line.
    static Reading read(const QString& path);
};

/// What reading a script file gave: its lines as far as they were read, and, when it cannot be run, the
/// message box that says why.
struct Script::Reading
{
    Script script;
    QString errorTitle; ///< empty for a file that is missing or cannot be read whole
    QString error;      ///< empty when the script can be run
    bool ok() const { return error.isEmpty(); }
};
