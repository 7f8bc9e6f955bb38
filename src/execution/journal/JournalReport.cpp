#include "execution/journal/JournalReport.h"

#include "execution/journal/RunJournal.h"
#include "execution/records/DataFile.h"
#include "execution/records/FieldCountWords.h"
#include "execution/records/ProgressRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

using namespace JournalField;

// Whatever the page quotes, it runs nothing and fetches nothing when opened: pictures are data
// addresses, the style is its own, and the empty icon keeps the browser from asking a server for one.
const char kHead[] =
    "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
    "<link rel=\"icon\" href=\"data:,\">\n";

const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
    "td,th{border:1px solid #bbb;padding:.2em .5em;vertical-align:top;text-align:left}"
    ".n{text-align:right}tr.x-refused td{background:#fde8e8}.group{border-top:3px solid #666;margin-top:2em}"
    ".failure{border-top:2px solid #c33;margin-top:1.5em}.reason{font-weight:bold}"
    "img{max-width:100%;border:1px solid #999}code{overflow-wrap:break-word}"
    "textarea{width:100%;font-family:monospace}label{margin-right:1em}";

QString value(const QJsonObject& line, const char* field)
{
    return line.value(QLatin1String(field)).toString();
}

QString text(const QJsonObject& line, const char* field)
{
    return value(line, field).toHtmlEscaped();
}

QString number(const QJsonObject& line, const char* field)
{
    return QString::number(line.value(QLatin1String(field)).toInteger());
}

bool isRun(const QJsonObject& line)
{
    return value(line, Kind) == QLatin1String("run");
}

// A time as the journal wrote it: in the offset from UTC that its writer's clock had.
QDateTime timeOf(const QJsonObject& line, const char* field = Start)
{
    return QDateTime::fromString(value(line, field), Qt::ISODateWithMs);
}

QString shownTime(const QJsonObject& line, const char* field)
{
    const QDateTime time = timeOf(line, field);
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss ")) + time.timeZoneAbbreviation()
                          : QStringLiteral("?");
}

// When the line was written, so that a day holds what its day file holds: a run's at its end, a pass's
// once it had ended.
QDateTime writtenAt(const QJsonObject& line)
{
    if (isRun(line)) {
        const QDateTime end = timeOf(line, End);
        return end.isValid() ? end : timeOf(line);
    }
    return timeOf(line).addMSecs(line.value(QLatin1String(DurationMs)).toInteger());
}

// A whole path as a link to its file or folder; any other text stays text, whatever it looks like.
QString pathLink(const QString& path)
{
    const QString shown = QStringLiteral("<code>%1</code>").arg(path.toHtmlEscaped());
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return shown;
    const QString address = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), shown);
}

// The picture as a data address, read only from a PNG file beside the journal.
QString pictureAddress(const QString& folder, const QString& name)
{
    if (name.isEmpty() || QFileInfo(name).fileName() != name || !name.endsWith(QLatin1String(".png")))
        return {};
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

/// A task of a job as "I/N", from the end of a name: a data file's task file "D.task-I-of-N" or a day
/// file "YYYY-MM-DD.task-I-of-N.jsonl".
struct TaskName
{
    QString task;   ///< "I/N"; empty when the name is no task's
    QString before; ///< the name without ".task-I-of-N" (and ".jsonl")
};

TaskName taskNameOf(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\.task-(\\d+)-of-(\\d+)(\\.jsonl)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {QString(), name};
    return {match.captured(2) + QLatin1Char('/') + match.captured(3), match.captured(1)};
}

/// Where a line came from: its journal file, and the task that the file's name says.
struct Source
{
    QString file;
    QString task;
};

struct SourcedLine
{
    QJsonObject line;
    const Source* source;
};

struct Counts
{
    qint64 sent = 0;
    qint64 refused = 0;
    qint64 notThrough = 0;

    Counts& operator+=(const Counts& other)
    {
        sent += other.sent;
        refused += other.refused;
        notThrough += other.notThrough;
        return *this;
    }
};

enum class Sending { NeverLeft, RefusedBySite, MayHaveArrived };

Sending sendingOf(const QJsonObject& pass)
{
    if (value(pass, Outcome) == QLatin1String("refused by the site"))
        return Sending::RefusedBySite;
    return pass.value(QLatin1String(FormLeft)).toBool() ? Sending::MayHaveArrived : Sending::NeverLeft;
}

bool isRefused(const QJsonObject& pass)
{
    return value(pass, Outcome).startsWith(QLatin1String("refused"));
}

/// A run of the day with its failed passes: from its run line, or, for a run that did not end on this
/// day (a crash, or past midnight), from its passes alone.
struct RunGroup
{
    QJsonObject run; ///< empty when the day holds no run line for it
    QList<QJsonObject> failures;
    QString script;
    QString dataFile;
    QString folder;    ///< of the journal file that holds it, where its pictures are
    QString task;      ///< "I/N" of a sharded run; empty for a plain one
    Counts passCounts; ///< counted from its pass lines, for a run without its run line
    QDateTime start;
    int scriptIndex = 0; ///< from 1, in the order the page lists the scripts
    QString anchor;

    bool ended() const { return !run.isEmpty(); }
    /// Sent, refused and not gone through: as its run line says, else as its passes of the day do.
    Counts counts() const
    {
        if (!ended())
            return passCounts;
        return {run.value(QLatin1String(Sent)).toInteger(), run.value(QLatin1String(Refused)).toInteger(),
                run.value(QLatin1String(NotThrough)).toInteger()};
    }
    bool anyRefused() const
    {
        return run.value(QLatin1String(Refused)).toInteger() > 0 ||
               std::any_of(failures.begin(), failures.end(), isRefused);
    }
    bool anyNotThrough() const
    {
        return run.value(QLatin1String(NotThrough)).toInteger() > 0 ||
               std::any_of(failures.begin(), failures.end(),
                           [](const QJsonObject& pass) { return !isRefused(pass); });
    }
    /// The classes that the filters choose by: the script, and which failures the run had.
    QString classes() const
    {
        QString classes = QStringLiteral("run sc s%1").arg(scriptIndex);
        if (anyRefused() || anyNotThrough())
            classes += QStringLiteral(" x-failed");
        if (anyRefused())
            classes += QStringLiteral(" x-refused");
        if (anyNotThrough())
            classes += QStringLiteral(" x-notthrough");
        if (!ended() || value(run, Outcome) != QLatin1String("completed"))
            classes += QStringLiteral(" x-early");
        return classes;
    }
    QString startedBy() const
    {
        QString by = text(run, StartedBy);
        if (run.value(QLatin1String(ByService)).toBool())
            by += QStringLiteral(" <strong>(quillan-service)</strong>");
        return by;
    }
};

QList<RunGroup> groupsOf(const QList<SourcedLine>& lines)
{
    QList<RunGroup> groups;
    QHash<QString, qsizetype> byId;
    for (const auto& [line, source] : lines) {
        const bool run = isRun(line);
        if (!run && value(line, Kind) != QLatin1String("pass"))
            continue;
        // A run's lines are in one file; tasks on other machines may have the same process ids.
        const QString id = source->file + QLatin1Char('\n') + value(line, Run);
        if (!byId.contains(id)) {
            byId.insert(id, groups.size());
            groups.append(RunGroup());
            groups.last().folder = QFileInfo(source->file).absolutePath();
            groups.last().task = source->task;
        }
        RunGroup& group = groups[byId.value(id)];
        if (line.contains(QLatin1String(Task)))
            group.task = value(line, Task);
        if (run) {
            group.run = line;
            group.script = value(line, Script);
            group.start = timeOf(line);
            continue;
        }
        if (group.script.isEmpty())
            group.script = value(line, Script);
        if (group.dataFile.isEmpty())
            group.dataFile = value(line, JournalField::DataFile);
        if (!group.ended() && (!group.start.isValid() || timeOf(line) < group.start))
            group.start = timeOf(line);
        const QString outcome = value(line, Outcome);
        if (outcome == QLatin1String("went through"))
            ++group.passCounts.sent;
        else if (isRefused(line))
            ++group.passCounts.refused;
        else if (outcome == QLatin1String("did not go through"))
            ++group.passCounts.notThrough;
        if (line.contains(QLatin1String(Reason)))
            group.failures.append(line);
    }
    // A run whose passes all went through and whose run line is on another day has nothing to show. A
    // task's run without its run line was more likely killed by its engine, and its job counts what it sent.
    groups.removeIf([](const RunGroup& group) {
        return !group.ended() && group.failures.isEmpty() && group.task.isEmpty();
    });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RunGroup& a, const RunGroup& b) { return a.start > b.start; });
    const auto newestFirst = [](const QJsonObject& a, const QJsonObject& b) { return timeOf(a) > timeOf(b); };
    QStringList scripts;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        RunGroup& group = groups[i];
        std::stable_sort(group.failures.begin(), group.failures.end(), newestFirst);
        if (!scripts.contains(group.script))
            scripts.append(group.script);
        group.scriptIndex = int(scripts.indexOf(group.script)) + 1;
        group.anchor = QStringLiteral("run-%1").arg(i + 1);
    }
    return groups;
}

struct Filters
{
    QString style;
    QString controls;
};

// Radio buttons that show a script's runs, or runs by what became of them, with no script in the page:
// each rule hides what the checked button does not choose.
Filters filters(const QStringList& scripts)
{
    QString style;
    QString controls = QStringLiteral("<h2>Show</h2>\n<input type=radio name=script id=s0 checked>"
                                      "<label for=s0>every script</label>\n");
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        const QString id = QStringLiteral("s%1").arg(i + 1);
        controls +=
            QStringLiteral("<input type=radio name=script id=%1><label for=%1><code>%2</code></label>\n")
                .arg(id, scripts.at(i).toHtmlEscaped());
        style += QStringLiteral("#%1:checked~.shown .sc:not(.%1){display:none}").arg(id);
    }
    controls += QStringLiteral("<br>\n");
    const QList<std::pair<QString, QString>> outcomes{
        {QStringLiteral("all"), QStringLiteral("every run")},
        {QStringLiteral("failed"), QStringLiteral("runs with failed records")},
        {QStringLiteral("refused"), QStringLiteral("runs with refused records")},
        {QStringLiteral("notthrough"), QStringLiteral("runs with records that did not go through")},
        {QStringLiteral("early"), QStringLiteral("runs that did not complete")}};
    for (const auto& [id, words] : outcomes) {
        controls += QStringLiteral("<input type=radio name=outcome id=o-%1%2><label for=o-%1>%3</label>\n")
                        .arg(id, id == QLatin1String("all") ? QStringLiteral(" checked") : QString(), words);
        if (id != QLatin1String("all"))
            style += QStringLiteral("#o-%1:checked~.shown .run:not(.x-%1){display:none}").arg(id);
    }
    // Within a run, the failures of the kind chosen.
    style += QStringLiteral("#o-refused:checked~.shown .failure:not(.x-refused),"
                            "#o-notthrough:checked~.shown .failure:not(.x-notthrough)"
                            "{display:none}");
    return {style, controls};
}

QString runRow(const RunGroup& group)
{
    const QJsonObject& run = group.run;
    QStringList faults;
    for (const QJsonValue& fault : run.value(QLatin1String(Faults)).toArray())
        faults.append(fault.toString().toHtmlEscaped());
    const qint64 refused = run.value(QLatin1String(Refused)).toInteger();
    const QString errorFile = value(run, ErrorFile);
    QString row = QStringLiteral("<tr class=\"%1\">").arg(group.classes());
    row += QStringLiteral("<td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>")
               .arg(shownTime(run, Start), shownTime(run, End), pathLink(group.script), group.startedBy(),
                    text(run, Outcome));
    row += QStringLiteral("<td class=n>%1</td><td class=n>%2</td><td class=n>%3</td><td class=n>%4</td>")
               .arg(number(run, Passes), number(run, Sent),
                    refused > 0 ? QStringLiteral("<strong>%1</strong>").arg(refused) : number(run, Refused),
                    number(run, NotThrough));
    row += QStringLiteral("<td>%1</td><td>%2</td><td>%3</td></tr>\n")
               .arg(group.failures.isEmpty() ? QString()
                                             : QStringLiteral("<a href=\"#%1\">%2 failed</a>")
                                                   .arg(group.anchor)
                                                   .arg(group.failures.size()),
                    errorFile.isEmpty() ? QString() : pathLink(QFileInfo(errorFile).path()),
                    faults.join(QLatin1String("<br>")));
    return row;
}

QString failureSection(const QJsonObject& pass, const QString& folder)
{
    QString sending;
    switch (sendingOf(pass)) {
    case Sending::RefusedBySite:
        sending =
            QStringLiteral("the site answered and stored nothing: correct the record and send it again");
        break;
    case Sending::MayHaveArrived:
        sending =
            QStringLiteral("the form left the browser: sent, the answer failed (sending the record again "
                           "may send it twice)");
        break;
    case Sending::NeverLeft:
        sending = pass.value(QLatin1String(EarlierFormLeft)).toBool()
                      ? QStringLiteral("the form never left the browser; an earlier form of this pass did")
                      : QStringLiteral("no form of this pass left the browser");
        break;
    }
    QString where = QStringLiteral("pass %1 of %2").arg(number(pass, Pass), number(pass, Passes));
    if (pass.contains(QLatin1String(DataLine)))
        where += QStringLiteral(", data file line %1").arg(number(pass, DataLine));
    where += QStringLiteral(", script line %1").arg(number(pass, ScriptLine));
    QString fields;
    if (pass.contains(QLatin1String(RecordFields)))
        fields = QStringLiteral("<p class=fields>%1</p>\n")
                     .arg(fieldCountWords(pass.value(QLatin1String(RecordFields)).toInteger(),
                                          pass.value(QLatin1String(FieldsNeeded)).toInteger()));
    const QString picture = pictureAddress(folder, value(pass, Picture));
    const QString shown =
        picture.isEmpty() ? QStringLiteral("<p class=none>No picture of the page.</p>")
                          : QStringLiteral("<img alt=\"the page where it failed\" src=\"%1\">").arg(picture);
    return QStringLiteral(
               "<section class=\"failure %1\">\n<h4>%2: %3</h4>\n<p>%4</p>\n<p class=reason>%5</p>\n"
               "%6<p>%7</p>\n<p>Record: <code>%8</code></p>\n<p>Page: <code>%9</code></p>\n")
               .arg(isRefused(pass) ? QStringLiteral("x-refused") : QStringLiteral("x-notthrough"),
                    shownTime(pass, Start), text(pass, Outcome), where, text(pass, Reason), fields, sending,
                    text(pass, Record), text(pass, Address)) +
           shown + QStringLiteral("\n</section>\n");
}

QString groupSection(const RunGroup& group)
{
    QString section =
        QStringLiteral("<section class=\"group %1\" id=%2>\n<h3>Run of %3, started %4</h3>\n")
            .arg(group.classes(), group.anchor, pathLink(group.script),
                 group.ended()
                     ? QStringLiteral("%1 by %2").arg(shownTime(group.run, Start), group.startedBy())
                     : group.start.toString(QStringLiteral("HH:mm:ss ")) +
                           group.start.timeZoneAbbreviation());
    if (!group.ended())
        section += QStringLiteral("<p>This run did not end on this day: it went on past midnight, or it was "
                                  "cut short by a crash or a kill.</p>\n");
    if (!group.dataFile.isEmpty())
        section += QStringLiteral("<p>Data file: %1</p>\n").arg(pathLink(group.dataFile));
    if (const QString errorFile = value(group.run, ErrorFile); !errorFile.isEmpty())
        section += QStringLiteral("<p>Its failed records are in <code>error.txt</code> in %1</p>\n")
                       .arg(pathLink(QFileInfo(errorFile).path()));
    for (const QJsonObject& failure : group.failures)
        section += failureSection(failure, group.folder);
    return section + QStringLiteral("<p><a href=\"#runs\">Back to the runs</a></p>\n</section>\n");
}

// The records of one kind as lists to copy, one per script and data file, oldest first as they were
// taken from the data file.
QString recordLists(const QList<RunGroup>& groups, Sending kind)
{
    struct List
    {
        const RunGroup* group;
        QStringList records;
    };
    QList<List> lists;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        if (group->dataFile.isEmpty())
            continue;
        QStringList records;
        for (auto pass = group->failures.rbegin(); pass != group->failures.rend(); ++pass) {
            if (sendingOf(*pass) == kind && pass->contains(QLatin1String(Record)))
                records.append(value(*pass, Record));
        }
        if (records.isEmpty())
            continue;
        const auto same = std::find_if(lists.begin(), lists.end(), [&group](const List& list) {
            return list.group->script == group->script && list.group->dataFile == group->dataFile;
        });
        if (same == lists.end())
            lists.append({&*group, records});
        else
            same->records += records;
    }
    if (lists.isEmpty())
        return QStringLiteral("<p>None.</p>\n");
    QString shown;
    for (const List& list : lists) {
        // The line break after the tag is the parser's to drop, so that an empty first record stays.
        // In one pass: a path's or record's own "%2" must not be taken for a place of this text.
        const qsizetype count = list.records.size();
        shown += QStringLiteral("<div class=\"copy sc s%1\"><p>%2 of %3 (script %4):</p>\n"
                                "<textarea readonly rows=%5>\n%6</textarea></div>\n")
                     .arg(QString::number(list.group->scriptIndex),
                          count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count),
                          pathLink(list.group->dataFile), pathLink(list.group->script),
                          QString::number(std::min<qsizetype>(count, 12)),
                          list.records.join(QLatin1Char('\n')).toHtmlEscaped());
    }
    return shown;
}

// The records that a run would still send from a data file now: its whole lines, less those that the
// progress record of a run cut short notes as settled (the next run takes them out).
qsizetype recordsWaitingIn(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    const ::DataFile file = ::DataFile::read(path, true);
    qsizetype waiting = file.recordCount();
    QFile progress(ProgressRecord::pathFor(path));
    if (!progress.open(QIODevice::ReadOnly))
        return waiting;
    const std::optional<ProgressRecord::Content> content = ProgressRecord::parse(progress.readAll());
    if (content && content->finishing == ProgressRecord::Content::Finishing::No &&
        content->readLength == file.bytes().size() &&
        content->readHash == ProgressRecord::hash(file.bytes())) {
        QSet<qint64> settled;
        for (const qint64 record : content->settled) {
            if (record >= 0 && record < waiting)
                settled.insert(record);
        }
        waiting -= settled.size();
    }
    return waiting;
}

/// One row of a job's table: a task, or the plain runs of its data file.
struct TaskRow
{
    int runs = 0;
    int cutShort = 0; ///< runs without their run line this day
    Counts counts;
};

// Tasks in the order of their index; the plain runs after them.
bool taskBefore(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return !a.isEmpty() && b.isEmpty();
    return std::pair(a.section(QLatin1Char('/'), 1).toInt(), a.section(QLatin1Char('/'), 0, 0).toInt()) <
           std::pair(b.section(QLatin1Char('/'), 1).toInt(), b.section(QLatin1Char('/'), 0, 0).toInt());
}

QString countCells(const Counts& counts, qsizetype waiting)
{
    return QStringLiteral("<td class=n>%1</td><td class=n>%2</td><td class=n>%3</td><td class=n>%4</td>")
        .arg(counts.sent)
        .arg(counts.refused > 0 ? QStringLiteral("<strong>%1</strong>").arg(counts.refused)
                                : QStringLiteral("0"))
        .arg(counts.notThrough)
        .arg(waiting);
}

// Each job whose runs were tasks: a table of its tasks and the job in all, by the data file they share.
QString jobsSection(const QList<RunGroup>& groups)
{
    QMap<QString, QList<const RunGroup*>> jobs;
    for (const RunGroup& group : groups) {
        if (!group.dataFile.isEmpty())
            jobs[taskNameOf(group.dataFile).before].append(&group);
    }
    QString section;
    for (auto job = jobs.cbegin(); job != jobs.cend(); ++job) {
        const QList<const RunGroup*>& members = job.value();
        if (std::none_of(members.begin(), members.end(),
                         [](const RunGroup* group) { return !group->task.isEmpty(); }))
            continue;
        const QString dataFile = job.key();
        QMap<QString, TaskRow> rows;
        for (const RunGroup* group : members) {
            TaskRow& row = rows[group->task];
            ++row.runs;
            if (!group->ended())
                ++row.cutShort;
            row.counts += group->counts();
        }
        QStringList tasks = rows.keys();
        std::sort(tasks.begin(), tasks.end(), taskBefore);

        // Task files of tasks that kept no journal this day still hold records of the job.
        const QFileInfo data(dataFile);
        qsizetype waitingInAll = recordsWaitingIn(dataFile);
        const QStringList taskFiles =
            QDir(data.path()).entryList({QStringLiteral("*.task-*-of-*")}, QDir::Files);
        for (const QString& taskFile : taskFiles) {
            const TaskName name = taskNameOf(taskFile);
            if (!name.task.isEmpty() && name.before == data.fileName())
                waitingInAll += recordsWaitingIn(QDir(data.path()).filePath(taskFile));
        }

        section += QStringLiteral("<h3>Data file %1</h3>\n<table class=tasks><tr><th>Task</th><th>Runs</th>"
                                  "<th>Sent</th><th>Refused</th><th>Not through</th><th>Still waiting</th>"
                                  "</tr>\n")
                       .arg(pathLink(dataFile));
        Counts all;
        int runs = 0;
        for (const QString& task : tasks) {
            const TaskRow& row = rows.value(task);
            all += row.counts;
            runs += row.runs;
            const QString waiting = task.isEmpty()
                                        ? QString::number(recordsWaitingIn(dataFile))
                                        : QString::number(recordsWaitingIn(
                                              dataFile + QStringLiteral(".task-%1-of-%2")
                                                             .arg(task.section(QLatin1Char('/'), 0, 0),
                                                                  task.section(QLatin1Char('/'), 1))));
            section +=
                QStringLiteral("<tr class=task><td>%1</td><td class=n>%2%3</td>")
                    .arg(task.isEmpty() ? QStringLiteral("plain runs (the data file itself)")
                                        : task.toHtmlEscaped())
                    .arg(row.runs)
                    .arg(row.cutShort > 0 ? QStringLiteral(" (%1 cut short)").arg(row.cutShort) : QString());
            // The plain runs' row shows what waits in the data file itself, which is not split yet.
            section += countCells(row.counts, waiting.toLongLong()) + QStringLiteral("</tr>\n");
        }
        section += QStringLiteral("<tr class=all><th>In all</th><td class=n>%1</td>").arg(runs) +
                   countCells(all, waitingInAll) + QStringLiteral("</tr>\n</table>\n");
    }
    if (section.isEmpty())
        return {};
    return QStringLiteral(
               "<h2 id=jobs>Jobs of several tasks</h2>\n<p>The runs of this day that were tasks of a job "
               "(<code>quillan-run --shard</code>), with their data file's plain runs: sent, refused and not "
               "gone through as their journals say; a run cut short counts its passes of this day. Still "
               "waiting: the records in the task's file, and in all in the data file and every task file, "
               "as they are now, when this page was made.</p>\n") +
           section;
}

} // namespace

QStringList JournalReport::dayFiles(const QString& folder, const QDate& day)
{
    const QString name = day.toString(Qt::ISODate);
    QStringList files;
    for (const QString& file : QDir(folder).entryList(
             {name + QStringLiteral(".jsonl"), name + QStringLiteral(".task-*-of-*.jsonl")}, QDir::Files,
             QDir::Name))
        files.append(QDir(folder).filePath(file));
    return files;
}

QByteArray JournalReport::html(const QStringList& journalFiles, const QDate& day)
{
    std::vector<Source> sources;
    sources.reserve(size_t(journalFiles.size()));
    for (const QString& file : journalFiles)
        sources.push_back({file, taskNameOf(QFileInfo(file).fileName()).task});
    QList<SourcedLine> lines;
    for (const Source& source : sources) {
        for (const QJsonObject& line : RunJournal::read(source.file)) {
            // The day by the journal's own clock, as its day files are named, wherever the report is read.
            if (writtenAt(line).date() == day)
                lines.append({line, &source});
        }
    }
    const QList<RunGroup> groups = groupsOf(lines);
    QStringList scripts;
    QStringList errorFolders;
    qsizetype failures = 0;
    for (const RunGroup& group : groups) {
        if (!scripts.contains(group.script))
            scripts.append(group.script);
        if (const QString errorFile = value(group.run, ErrorFile);
            !errorFile.isEmpty() && !errorFolders.contains(QFileInfo(errorFile).path()))
            errorFolders.append(QFileInfo(errorFile).path());
        failures += group.failures.size();
    }

    QStringList journalLinks;
    for (const QString& file : journalFiles)
        journalLinks.append(pathLink(file));
    const QString dayText = day.toString(Qt::ISODate);
    const Filters filter = filters(scripts);
    QString page = QString::fromLatin1(kHead) +
                   QStringLiteral("<title>Quillan runs of %1</title>\n<style>%2%3</style></head><body>\n"
                                  "<h1>Quillan runs of %1</h1>\n<p>%4: %5</p>\n"
                                  "<p>Times as the journal's clock showed them, with their offset from UTC; "
                                  "the day is that clock's.</p>\n")
                       .arg(dayText, QString::fromLatin1(kStyle), filter.style,
                            journalFiles.size() == 1 ? QStringLiteral("Journal") : QStringLiteral("Journals"),
                            journalLinks.join(QLatin1String(", ")));
    page += jobsSection(groups);
    page += filter.controls;
    page += QStringLiteral("<div class=shown>\n<h2 id=runs>Runs (%1)</h2>\n")
                .arg(std::count_if(groups.begin(), groups.end(),
                                   [](const RunGroup& group) { return group.ended(); }));
    if (std::none_of(groups.begin(), groups.end(), [](const RunGroup& group) { return group.ended(); })) {
        page += QStringLiteral("<p>No run ended on this day.</p>\n");
    } else {
        page += QStringLiteral("<table><tr><th>Start</th><th>End</th><th>Script</th><th>Started by</th>"
                               "<th>Outcome</th><th>Passes</th><th>Sent</th><th>Refused</th>"
                               "<th>Not through</th><th>Records</th><th><code>error.txt</code> in</th>"
                               "<th>Faults</th></tr>\n");
        for (const RunGroup& group : groups) {
            if (group.ended())
                page += runRow(group);
        }
        page += QStringLiteral("</table>\n");
    }

    page += QStringLiteral("<h2>Records that failed (%1)</h2>\n").arg(failures);
    if (!errorFolders.isEmpty()) {
        QStringList folders;
        for (const QString& folder : errorFolders)
            folders.append(pathLink(folder));
        page += QStringLiteral(
                    "<p>Each is also in <code>error.txt</code>, as its data file held it, in %1.</p>\n")
                    .arg(folders.join(QLatin1String(", ")));
    }
    for (const RunGroup& group : groups) {
        if (!group.failures.isEmpty())
            page += groupSection(group);
    }

    page += QStringLiteral(
        "<h2 id=lists>Records to send again</h2>\n<p>One record a line, as its data file held it, to copy "
        "into a data file.</p>\n<h3>Safe to send again</h3>\n<p>Their form never left the browser. A record "
        "refused for its fields needs correcting first.</p>\n");
    page += recordLists(groups, Sending::NeverLeft);
    page += QStringLiteral("<h3>May have arrived</h3>\n<p>Their form left the browser and the answer failed: "
                           "see on the site whether they arrived before sending any again.</p>\n");
    page += recordLists(groups, Sending::MayHaveArrived);
    page += QStringLiteral("<h3>Refused by the site</h3>\n<p>The site answered and stored nothing: correct "
                           "them, then send them again.</p>\n");
    page += recordLists(groups, Sending::RefusedBySite);
    page += QStringLiteral("</div>\n</body></html>\n");
    return page.toUtf8();
}
