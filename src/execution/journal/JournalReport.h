#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

/// A day of a run journal (RunJournal) as one self-contained HTML page: the runs with their counts,
/// then every failed record with its reason and the picture of its page, newest first. Whatever comes
/// from the journal is escaped; pictures are embedded, so the page can be opened anywhere on its own.
namespace JournalReport {

/// The page for the lines of `journalFile` that were written on `day`; pictures are looked for beside
/// the file.
QByteArray html(const QString& journalFile, const QDate& day);

} // namespace JournalReport
