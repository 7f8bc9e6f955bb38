// A long run: many records through quillan-run and through the engine floor, with the memory of each
// sampled all along, to show that nothing is lost and nothing grows.
//
// The form, the script and the records are those of bench_throughput. quillan-run is run with
// "--records -1", so that it consumes its data file (the progress record kept along the way and
// the file emptied at the end are part of the soak); afterwards the data file must be empty and the run
// must report no error. The floor (bench_engine_floor) runs the same records with the same number of
// pages. At the server every record must arrive exactly once, checked for each series of 1,000.
//
// While a program runs, its main process's resident memory (RSS) and the proportional set size (PSS)
// of it and all its descendants (the engine's processes) are sampled every few seconds, and once more
// at record 1 and at every 1,000th record; these rows are printed for both programs side by side.
//
//   bench_soak [--records N] [--pages 1,3] [--row-every R] [--sample-seconds S] [--by-line-floor]
//              [--runner PATH] [--floor PATH]
//
// Defaults: 20,000 records, page counts 1 and 3, a row every 1,000 records, a sample every 5 s.
// quillan-run is given "--pages K" only for K above 1. Exit status 1 when a record went missing or a
// program failed.

#include "BenchForm.h"
#include "ChildRun.h"
#include "FormRuns.h"
#include "Median.h"
#include "ProcessTree.h"

#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using FormRuns::print;

namespace {

constexpr int RecordsPerSeries = 1000;

struct Row
{
    int records = 0;
    double seconds = 0;
    ProcessTree::Memory memory;
};

struct SoakRun
{
    bool exited = false; // the program ran to its end with status 0
    bool ok = false;     // and every record arrived once
    double msPerRecord = 0;
    QMap<int, Row> rows; // by records done
    QList<double> mainRssMiB;
    QList<double> treePssMiB;
};

double peak(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

QString mib(double value)
{
    return value > 0 ? QString::number(value, 'f', 1) : QStringLiteral("-");
}

class Soak
{
public:
    Soak(QString runner, QString floor, bool floorByLine, TestHttpServer& server, QString folder,
         int rowEvery, int sampleMs)
        : m_runner(std::move(runner)), m_floor(std::move(floor)), m_floorByLine(floorByLine),
          m_server(server), m_folder(std::move(folder)), m_rowEvery(rowEvery), m_sampleMs(sampleMs)
    {
    }

    SoakRun runFloor(int records, int pages)
    {
        QStringList arguments{formAddress(), QString::number(records), QString::number(pages)};
        if (m_floorByLine)
            arguments.append(QStringLiteral("--by-line"));
        return runChild(QStringLiteral("floor"), m_floor, arguments, records, pages);
    }

    SoakRun runRunner(int records, int pages)
    {
        if (!FormRuns::writeScript(m_folder, formAddress(), records)) {
            print(QStringLiteral("  !!! cannot write the script and data file in %1").arg(m_folder));
            return {};
        }
        const QDir folder(m_folder);
        // Its journal goes into the soak's own folder: tens of thousands of lines are no one's day.
        SoakRun run = runChild(QStringLiteral("quillan-run"), m_runner,
                               FormRuns::pagesArguments(pages) +
                                   QStringList{QStringLiteral("--records"), QStringLiteral("-1"),
                                               QStringLiteral("--journal"),
                                               folder.filePath(QStringLiteral("journal.txt")),
                                               folder.filePath(QStringLiteral("bench.qls"))},
                               records, pages);
        // A run that failed has said why; what it left behind says no more.
        if (!run.exited)
            return run;
        // Emptied, the data file keeps at most an empty line.
        QFile data(folder.filePath(QStringLiteral("data.txt")));
        if (data.exists() && (!data.open(QIODevice::ReadOnly) || !data.readAll().trimmed().isEmpty())) {
            print(QStringLiteral("  !!! the data file still holds records after the run (%1 bytes)")
                      .arg(data.size()));
            run.ok = false;
        }
        if (!m_lastLines.contains(QStringLiteral("Error: 0"))) {
            print(QStringLiteral("  !!! quillan-run did not report \"Error: 0\""));
            run.ok = false;
        }
        return run;
    }

private:
    QString formAddress() const { return m_server.url(QStringLiteral("/form")).toString(); }

    SoakRun runChild(const QString& name, const QString& program, const QStringList& arguments, int records,
                     int pages)
    {
        m_server.clear();
        m_lastLines.clear();
        SoakRun run;
        ChildRun child;
        QTimer sampler;
        sampler.setInterval(m_sampleMs);
        QObject::connect(&sampler, &QTimer::timeout, &child, [&] {
            const ProcessTree::Memory memory = ProcessTree::memory(child.processId());
            if (memory.mainRssMiB > 0) {
                run.mainRssMiB.append(memory.mainRssMiB);
                run.treePssMiB.append(memory.treePssMiB);
            }
        });
        double firstMs = -1;
        const QString prefix = QStringLiteral("Executed: ");
        QObject::connect(&child, &ChildRun::lineRead, &child, [&](const QString& text) {
            if (!text.startsWith(prefix))
                return;
            const int done = text.mid(prefix.size()).section(QLatin1Char('/'), 0, 0).trimmed().toInt();
            if (done == 1) {
                firstMs = child.elapsedMs();
                sampler.start();
            }
            if (done != 1 && done % m_rowEvery != 0 && done != records)
                return;
            Row row{done, child.elapsedMs() / 1000.0, ProcessTree::memory(child.processId())};
            run.rows.insert(done, row);
            print(QStringLiteral(
                      "  %1 K=%2 %3 records at %4 s: main RSS %5 MiB, tree PSS %6 MiB (%7 processes)")
                      .arg(name)
                      .arg(pages)
                      .arg(done)
                      .arg(row.seconds, 0, 'f', 0)
                      .arg(mib(row.memory.mainRssMiB))
                      .arg(mib(row.memory.treePssMiB))
                      .arg(row.memory.processes));
        });

        const int limitMs = records * 500 + 10 * 60 * 1000;
        const bool ran = child.run(program, arguments, m_folder, limitMs);
        sampler.stop();
        for (const ChildRun::Line& line : child.lines())
            m_lastLines.append(line.text);
        run.exited = ran && child.exitCode() == 0;
        if (!run.exited) {
            const QString failure = child.failure().isEmpty() ? QStringLiteral("it ended") : child.failure();
            print(QStringLiteral("  !!! %1 with %2 pages failed: %3 (exit status %4); its stderr begins: %5")
                      .arg(name)
                      .arg(pages)
                      .arg(failure)
                      .arg(child.exitCode())
                      .arg(QString::fromLocal8Bit(child.standardError())
                               .trimmed()
                               .section(QLatin1Char('\n'), 0, 0)
                               .left(300)));
        }
        if (firstMs >= 0 && !child.lines().isEmpty())
            run.msPerRecord = (child.lines().constLast().ms - firstMs) / records;

        // A program that does not know the page count refuses it before it loads anything.
        if (!run.exited && m_server.requests().isEmpty())
            return run;
        const FormRuns::Arrivals arrivals(m_server.requestsFor("POST", QStringLiteral("/sent")), records);
        int exactSeries = 0;
        int series = 0;
        for (int from = 0; from < records; from += RecordsPerSeries, ++series) {
            const int to = std::min(records, from + RecordsPerSeries);
            if (arrivals.once(from, to) == to - from) {
                ++exactSeries;
                continue;
            }
            print(QStringLiteral("  !!! records %1 to %2: %3 MISSING, %4 sent again")
                      .arg(from + 1)
                      .arg(to)
                      .arg(arrivals.missing(from, to))
                      .arg(arrivals.repeated(from, to)));
        }
        if (arrivals.wrong() > 0)
            print(QStringLiteral("  !!! %1 sends carried no record's values").arg(arrivals.wrong()));
        print(QStringLiteral("  %1 K=%2: %3 ms/record; every record arrived exactly once in %4 of %5 series "
                             "of up to %6")
                  .arg(name)
                  .arg(pages)
                  .arg(run.msPerRecord, 0, 'f', 2)
                  .arg(exactSeries)
                  .arg(series)
                  .arg(RecordsPerSeries));
        run.ok = run.exited && arrivals.exact();
        return run;
    }

    QString m_runner;
    QString m_floor;
    bool m_floorByLine = false;
    TestHttpServer& m_server;
    QString m_folder;
    int m_rowEvery;
    int m_sampleMs;
    QStringList m_lastLines;
};

void printCurves(int pages, const SoakRun& floor, const SoakRun& runner)
{
    print(
        QStringLiteral("Memory with %1 page(s), MiB (main: RSS of the main process; tree: PSS of it and its "
                       "engine processes)")
            .arg(pages));
    print(QStringLiteral("  records |  floor main  floor tree | quillan-run main  quillan-run tree"));
    QList<int> done = floor.rows.keys() + runner.rows.keys();
    std::sort(done.begin(), done.end());
    done.erase(std::unique(done.begin(), done.end()), done.end());
    for (int records : done) {
        const Row f = floor.rows.value(records);
        const Row r = runner.rows.value(records);
        print(QStringLiteral("  %1 | %2  %3 | %4  %5")
                  .arg(records, 7)
                  .arg(mib(f.memory.mainRssMiB).rightJustified(10))
                  .arg(mib(f.memory.treePssMiB).rightJustified(10))
                  .arg(mib(r.memory.mainRssMiB).rightJustified(16))
                  .arg(mib(r.memory.treePssMiB).rightJustified(16)));
    }
    const auto growth = [](const SoakRun& run, auto field) {
        if (run.rows.size() < 2)
            return QStringLiteral("-");
        return QString::number(field(run.rows.last().memory) - field(run.rows.first().memory), 'f', 1);
    };
    const auto mainRss = [](const ProcessTree::Memory& m) { return m.mainRssMiB; };
    const auto treePss = [](const ProcessTree::Memory& m) { return m.treePssMiB; };
    const auto summary = [&](const QString& name, const SoakRun& run) {
        print(QStringLiteral("  %1: from the first row to the last, main RSS %2 MiB, tree PSS %3 MiB; "
                             "samples: main RSS median %4 / peak %5, tree PSS median %6 / peak %7")
                  .arg(name.leftJustified(11))
                  .arg(growth(run, mainRss))
                  .arg(growth(run, treePss))
                  .arg(mib(median(run.mainRssMiB)))
                  .arg(mib(peak(run.mainRssMiB)))
                  .arg(mib(median(run.treePssMiB)))
                  .arg(mib(peak(run.treePssMiB))));
    };
    summary(QStringLiteral("floor"), floor);
    summary(QStringLiteral("quillan-run"), runner);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Long runs of quillan-run and the engine floor, with their memory sampled."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("records"), QStringLiteral("Records of each run (default 20000)."),
         QStringLiteral("N"), QStringLiteral("20000")},
        {QStringLiteral("pages"), QStringLiteral("Page counts, a pair of runs each (default 1,3)."),
         QStringLiteral("K,..."), QStringLiteral("1,3")},
        {QStringLiteral("row-every"), QStringLiteral("Records between the printed rows (default 1000)."),
         QStringLiteral("R"), QStringLiteral("1000")},
        {QStringLiteral("sample-seconds"), QStringLiteral("Seconds between memory samples (default 5)."),
         QStringLiteral("S"), QStringLiteral("5")},
        {QStringLiteral("runner"), QStringLiteral("The headless runner (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("quillan-run"))},
        {QStringLiteral("floor"), QStringLiteral("The engine floor program (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("bench_engine_floor"))},
        {QStringLiteral("by-line-floor"),
         QStringLiteral(
             "Drive the floor line by line, as a run must drive a page (bench_throughput's option).")},
    });
    parser.process(app);
    const QList<int> pageCounts = FormRuns::pageCounts(parser.value(QStringLiteral("pages")));
    const int records = parser.value(QStringLiteral("records")).toInt();
    const int rowEvery = parser.value(QStringLiteral("row-every")).toInt();
    const int sampleSeconds = parser.value(QStringLiteral("sample-seconds")).toInt();
    if (pageCounts.isEmpty() || records < 1 || records > 1000000 || rowEvery < 1 || sampleSeconds < 1) {
        print(QStringLiteral("pages must be a list of counts of at least 1 (1,3), records from 1 to 1000000, "
                             "row-every and sample-seconds at least 1"));
        return 64;
    }

    TestHttpServer server;
    if (!FormRuns::serveForm(server))
        return 2;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        print(QStringLiteral("cannot make a temporary folder"));
        return 2;
    }

    Soak soak(parser.value(QStringLiteral("runner")), parser.value(QStringLiteral("floor")),
              parser.isSet(QStringLiteral("by-line-floor")), server, folder.path(), rowEvery,
              sampleSeconds * 1000);
    bool allOk = true;
    for (int pages : pageCounts) {
        print(
            QStringLiteral("Soak with %1 page(s): %2 records through each program").arg(pages).arg(records));
        const SoakRun floor = soak.runFloor(records, pages);
        const SoakRun runner = soak.runRunner(records, pages);
        allOk = allOk && floor.ok && runner.ok;
        printCurves(pages, floor, runner);
    }
    print(allOk
              ? QStringLiteral("Every record of every run arrived exactly once; quillan-run emptied its data "
                               "file and reported no error.")
              : QStringLiteral("!!! RECORDS WENT MISSING OR A RUN FAILED: see the lines marked !!! above"));
    return allOk ? 0 : 1;
}
