#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

/// A day of a run journal (RunJournal) as one self-contained HTML page to act on: the runs with their
/// counts, every failed record under its run with its reason and the picture of its page, and the
/// records to send again by how far they got. Whatever comes from the journal is escaped, and the page
/// carries a policy that lets it run no script and fetch nothing: pictures are embedded, so the page can
/// be opened anywhere on its own.
namespace JournalReport {

/// The page for the lines of `journalFile` that were written on `day` by the journal's own clock;
/// pictures are looked for beside the file.
QByteArray html(const QString& journalFile, const QDate& day);

} // namespace JournalReport
