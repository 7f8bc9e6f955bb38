/*
 * Prepares a form run and judges its result, both from BenchForm's records. serveForm makes the
 * pages available, writeScript produces the input for filling the form, and afterwards Arrivals
 * tallies the posts that the server recorded. The record count given to writeScript and to
 * Arrivals must agree for the tallies to mean anything.
 */
#include "FormRuns.h"

#include "BenchForm.h"

#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Replaces an existing file and treats a short write as failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

void FormRuns::print(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The script has five value lines (three columns, the option, the check box's "=true"), so a
// well-formed record carries five separators: four used fields and an empty fifth.
bool FormRuns::serveForm(TestHttpServer& server)
{
    if (!server.listen()) {
        print(QStringLiteral("cannot listen on 127.0.0.1"));
        return false;
    }
    // The form's action attribute posts to /sent, so that path must match the one registered
    // below.
    server.setPage(QStringLiteral("/form"), BenchForm::formPage());
    server.setPostResponse(QStringLiteral("/sent"), BenchForm::sentPage());
    return true;
}

bool FormRuns::writeScript(const QString& folder, const QString& formAddress, int records)
{
    const QByteArray address = formAddress.toUtf8();
    const QByteArray script = address +
                              "\r\n"
                              "use{data.txt|;}\r\n"
                              ";text;a;={0}\r\n"
                              ";text;b;={1}\r\n"
                              ";text;c;={2}\r\n"
                              ";select-one;s;={3}\r\n"
                              ";checkbox;k;=true\r\n"
                              ";submit;x;\r\n" +
                              address + "\r\n";
    QByteArray data;
    for (int index = 0; index < records; ++index) {
        const BenchForm::Record r = BenchForm::record(index);
        // Record 0 becomes "a1;b 1;cü1;One;;": the option goes in by its text, while the server
        // receives its value, o1.
        data += QStringLiteral("%1;%2;%3;%4;;\r\n").arg(r.a, r.b, r.c, r.option).toUtf8();
    }
    return writeFile(QDir(folder).filePath(QStringLiteral("bench.qls")), script) &&
           writeFile(QDir(folder).filePath(QStringLiteral("data.txt")), data);
}

QList<int> FormRuns::pageCounts(const QString& text)
{
    QList<int> counts;
    // One bad part rejects the whole list: "1,,3" and "2,0" both give an empty one, as does empty
    // text. Blanks around a number are allowed.
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int pages = part.trimmed().toInt(&ok);
        if (!ok || pages < 1)
            return {};
        counts.append(pages);
    }
    return counts;
}

QStringList FormRuns::pagesArguments(int pages)
{
    if (pages == 1)
        return {};
    return {QStringLiteral("--pages"), QString::number(pages)};
}

FormRuns::Arrivals::Arrivals(const QList<RecordedRequest>& posts, int records) : m_counts(records, 0)
{
    for (qsizetype position = 0; position < posts.size(); ++position) {
        const RecordedRequest& post = posts.at(position);
        // Field a names the record ("a17" is record 16); the rest must be that record's values.
        const QString a = post.value(QStringLiteral("a"));
        bool ok = false;
        const int index = a.startsWith(QLatin1Char('a')) ? a.mid(1).toInt(&ok) - 1 : -1;
        if (!ok || index < 0 || index >= records || post.fields != BenchForm::expectedFields(index)) {
            ++m_wrong;
            continue;
        }
        ++m_counts[index];
        // The position counts wrong posts too, so one stray or repeated post shifts those after
        // it: a1, a1, a2 gives two out of order.
        if (index != position)
            ++m_outOfOrder;
    }
}

int FormRuns::Arrivals::missing(int from, int to) const
{
    // The bounds are not checked here; they must satisfy 0 <= from <= to <= records().
    return int(std::count(m_counts.cbegin() + from, m_counts.cbegin() + to, 0));
}

int FormRuns::Arrivals::repeated(int from, int to) const
{
    int extra = 0;
    // Three arrivals of a record add 2; qMax keeps a record that never arrived from subtracting 1.
    for (int index = from; index < to; ++index)
        extra += qMax(0, m_counts.at(index) - 1);
    return extra;
}

int FormRuns::Arrivals::once(int from, int to) const
{
    // A record that arrived twice counts neither here nor as missing.
    return int(std::count(m_counts.cbegin() + from, m_counts.cbegin() + to, 1));
}
