#include "execution/journal/JournalReport.h"

#include "execution/journal/RunJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

using namespace JournalField;

QString text(const QJsonObject& line, const char* field)
{
    return line.value(QLatin1String(field)).toString().toHtmlEscaped();
}

QString number(const QJsonObject& line, const char* field)
{
    return QString::number(line.value(QLatin1String(field)).toInteger());
}

QDateTime timeOf(const QJsonObject& line)
{
    return QDateTime::fromString(line.value(QLatin1String(Start)).toString(), Qt::ISODateWithMs);
}

QString shownTime(const QJsonObject& line, const char* field)
{
    const QDateTime time =
        QDateTime::fromString(line.value(QLatin1String(field)).toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("?");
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

QString runRow(const QJsonObject& run)
{
    QStringList faults;
    for (const QJsonValue& fault : run.value(QLatin1String(Faults)).toArray())
        faults.append(fault.toString().toHtmlEscaped());
    return QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td class=n>%6</td>"
                          "<td class=n>%7</td><td class=n>%8</td><td class=n>%9</td><td>%10</td></tr>\n")
        .arg(shownTime(run, Start), shownTime(run, End), text(run, Script), text(run, StartedBy),
             text(run, Outcome), number(run, Passes), number(run, Sent), number(run, Refused),
             number(run, NotThrough), faults.join(QLatin1String("<br>")));
}

QString failureSection(const QJsonObject& pass, const QString& folder)
{
    QString sending;
    if (pass.value(QLatin1String(Outcome)).toString() == QLatin1String("refused by the site"))
        sending =
            QStringLiteral("the site answered and stored nothing: correct the record and send it again");
    else if (pass.value(QLatin1String(FormLeft)).toBool())
        sending =
            QStringLiteral("the form left the browser: sent, the answer failed (sending the record again "
                           "may send it twice)");
    else if (pass.value(QLatin1String(EarlierFormLeft)).toBool())
        sending = QStringLiteral("the form never left the browser; an earlier form of this pass did");
    else
        sending = QStringLiteral("no form of this pass left the browser");
    QString where = QStringLiteral("pass %1 of %2").arg(number(pass, Pass), number(pass, Passes));
    if (pass.contains(QLatin1String(DataLine)))
        where +=
            QStringLiteral(", data file line %1 of %2").arg(number(pass, DataLine), text(pass, DataFile));
    where += QStringLiteral(", script line %1").arg(number(pass, ScriptLine));
    const QString picture = pictureAddress(folder, pass.value(QLatin1String(Picture)).toString());
    const QString shown =
        picture.isEmpty() ? QStringLiteral("<p class=none>No picture of the page.</p>")
                          : QStringLiteral("<img alt=\"the page where it failed\" src=\"%1\">").arg(picture);
    return QStringLiteral("<section class=failure>\n<h3>%1 %2: %3</h3>\n<p>%4</p>\n<p class=reason>%5</p>\n"
                          "<p>%6</p>\n<p>Record: <code>%7</code></p>\n<p>Page: <code>%8</code></p>\n%9\n"
                          "</section>\n")
        .arg(shownTime(pass, Start), text(pass, Script), text(pass, Outcome), where, text(pass, Reason),
             sending, text(pass, Record), text(pass, Address), shown);
}

} // namespace

QByteArray JournalReport::html(const QString& journalFile, const QDate& day)
{
    QList<QJsonObject> runs;
    QList<QJsonObject> failures;
    for (const QJsonObject& line : RunJournal::read(journalFile)) {
        const QDateTime time = timeOf(line);
        if (!time.isValid() || time.toLocalTime().date() != day)
            continue;
        const QString kind = line.value(QLatin1String(Kind)).toString();
        if (kind == QLatin1String("run"))
            runs.append(line);
        else if (kind == QLatin1String("pass") && line.contains(QLatin1String(Reason)))
            failures.append(line);
    }
    const auto newestFirst = [](const QJsonObject& a, const QJsonObject& b) { return timeOf(a) > timeOf(b); };
    std::stable_sort(runs.begin(), runs.end(), newestFirst);
    std::stable_sort(failures.begin(), failures.end(), newestFirst);

    const QString dayText = day.toString(Qt::ISODate);
    QString page =
        QStringLiteral(
            "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<title>Quillan runs of %1</title>\n"
            "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
            "td,th{border:1px solid #bbb;padding:.2em .5em;vertical-align:top;text-align:left}"
            ".n{text-align:right}.failure{border-top:2px solid #c33;margin-top:1.5em}"
            ".reason{font-weight:bold}img{max-width:100%;border:1px solid #999}code{word-break:break-all}"
            "</style></head><body>\n<h1>Quillan runs of %1</h1>\n<p>Journal: <code>%2</code></p>\n")
            .arg(dayText, journalFile.toHtmlEscaped());
    page += QStringLiteral("<h2>Runs (%1)</h2>\n").arg(runs.size());
    if (runs.isEmpty()) {
        page += QStringLiteral("<p>No run ended on this day.</p>\n");
    } else {
        page += QStringLiteral("<table><tr><th>Start</th><th>End</th><th>Script</th><th>Started by</th>"
                               "<th>Outcome</th><th>Passes</th><th>Sent</th><th>Refused</th>"
                               "<th>Not through</th><th>Faults</th></tr>\n");
        for (const QJsonObject& run : runs)
            page += runRow(run);
        page += QStringLiteral("</table>\n");
    }
    page += QStringLiteral("<h2>Records that failed (%1)</h2>\n").arg(failures.size());
    const QString folder = QFileInfo(journalFile).absolutePath();
    for (const QJsonObject& failure : failures)
        page += failureSection(failure, folder);
    page += QStringLiteral("</body></html>\n");
    return page.toUtf8();
}
