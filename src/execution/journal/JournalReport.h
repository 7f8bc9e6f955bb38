#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

/// A day of a run journal (RunJournal) as one self-contained HTML page to act on: the runs with their
/// counts, every failed record under its run with its reason and the picture of its page, and the
/// records to send again by how far they got. Whatever comes from the journal is escaped, and the page
/// carries a policy that lets it run no script and fetch nothing: pictures are embedded, so the page can
/// be opened anywhere on its own.
namespace JournalReport {

/// The page for the lines of `journalFiles` that were written on `day` by the journal's own clock;
/// each run's pictures are looked for beside the file that holds it. The journals of the tasks of one
/// job (a run's task, or a day file named "YYYY-MM-DD.task-I-of-N.jsonl") are also shown as that job:
/// per task and in all, and with the records still waiting in its data file and task files now.
QByteArray html(const QStringList& journalFiles, const QDate& day);

/// The journal files of `day` in `folder`: its day file and those of the tasks of jobs, in name order.
QStringList dayFiles(const QString& folder, const QDate& day);

} // namespace JournalReport
