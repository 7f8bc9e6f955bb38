// Throughput of the headless runner against the engine floor, on a local server, with one page or
// several at once.
//
// The script fills three text fields, chooses an option of a single-choice list, ticks a check box,
// sends the form and goes back to the form with an address line, once per data record. The same loop
// runs in bench_engine_floor, a minimal program on Qt WebEngine. Both run as child processes against
// one TestHttpServer in this process, which records every request, so that each run is checked:
// every record must arrive once, with its values (with one page also in order; with several the
// records may overtake each other, so they are checked as a set).
//
// Method: each child prints "Executed: p / n" once per record. Milliseconds per record are the time
// from the first such line (the start page has loaded: start-up is excluded) to the child's last line
// (printed once the last record is done), divided by the records. The median of the gaps between
// progress lines is shown beside it. Tree memory is the proportional set size of the child and all
// its descendants (the engine's processes), sampled once a second from the first progress line on.
//
//   bench_throughput [--pages 1,2,3,4] [--records N] [--repeats R] [--check-records M]
//                    [--runner PATH] [--floor PATH] [--by-line-floor] [--consume]
//
// For each page count K: R runs of each program taken in turn, N records each (the medians are
// compared), then one run of M records each with the arrival check. quillan-run is given
// "--pages K" only for K above 1. Defaults: pages 1, 200 records, 5 runs, 1,000 records; the programs
// are looked for beside this one. Exit status 1 when a record went missing or a program failed.
// --by-line-floor drives the floor line by line, as a run must (bench_engine_floor --by-line): what is
// left between the two is the runner's own. --consume has quillan-run consume its data file
// ("--records -1"), so that its progress record is kept along the way.

#include "BenchForm.h"
#include "ChildRun.h"
#include "FormRuns.h"
#include "Median.h"
#include "ProcessTree.h"

#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using FormRuns::print;

namespace {

// A run of 1,000 records takes about a minute; one that takes this long has hung.
constexpr int RunLimitMs = 30 * 60 * 1000;
constexpr int MemorySampleMs = 1000;

// Goals on this 2-core machine: records per second of quillan-run with K pages against one page, and
// quillan-run's time per record against the floor's with the same K.
const QMap<int, double> SpeedUpGoals{{2, 1.25}, {3, 1.3}};
const QMap<int, double> FloorRatioGoals{{1, 1.10}, {3, 1.15}};

struct Measurement
{
    bool ran = false;     // the program ran to its end with status 0
    bool ok = false;      // ran, and its progress lines could be timed
    bool exact = false;   // every record arrived once with its values (and in order with one page)
    bool refused = false; // ended before it loaded anything (a page count it does not know)
    double msPerRecord = 0;
    double medianGapMs = 0;
    double cpuMsPerRecord = -1; // CPU of the program and its engine processes; negative when unknown
    QList<double> treePssMiB;   // samples during the run
};

// Collects what one program measured at one page count over all its runs.
struct Series
{
    QList<double> msPerRecord;
    QList<double> cpuMsPerRecord;
    QList<double> treePssMiB;
    bool unavailable = false; // the program ended before it loaded anything: its other runs are skipped

    void add(const Measurement& m)
    {
        if (m.ok)
            msPerRecord.append(m.msPerRecord);
        if (m.cpuMsPerRecord > 0)
            cpuMsPerRecord.append(m.cpuMsPerRecord);
        treePssMiB += m.treePssMiB;
    }
    double ms() const { return median(msPerRecord); }
    double peakPss() const
    {
        return treePssMiB.isEmpty() ? 0 : *std::max_element(treePssMiB.cbegin(), treePssMiB.cend());
    }
};

QString met(bool yes)
{
    return yes ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// A figure, or "-" where there is none.
QString figure(double value, int decimals, const QString& unit = {})
{
    return value > 0 ? QString::number(value, 'f', decimals) + unit : QStringLiteral("-");
}

void time(const ChildRun& child, int records, Measurement& m)
{
    QList<double> starts;
    for (const ChildRun::Line& line : child.lines()) {
        if (line.text.startsWith(QLatin1String("Executed: ")))
            starts.append(line.ms);
    }
    if (starts.size() != records || child.lines().isEmpty()) {
        print(QStringLiteral("  !!! %1 progress lines for %2 records").arg(starts.size()).arg(records));
        return;
    }
    const double end = child.lines().constLast().ms;
    starts.append(end);
    QList<double> gaps;
    for (qsizetype i = 1; i < starts.size(); ++i)
        gaps.append(starts.at(i) - starts.at(i - 1));
    m.msPerRecord = (end - starts.constFirst()) / records;
    m.medianGapMs = median(gaps);
    m.ok = true;
}

// The first and the last line of a child's stderr, which say why it failed (a refused option opens
// it, a crash ends it).
QString stderrSummary(const QByteArray& standardError, bool withEnd)
{
    const QStringList lines =
        QString::fromLocal8Bit(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("(nothing)");
    if (lines.size() == 1 || !withEnd)
        return lines.constFirst().left(300);
    return lines.constFirst().left(300) + QStringLiteral(" ... ") + lines.constLast().left(300);
}

class Bench
{
public:
    Bench(QString runner, QString floor, bool floorByLine, bool consume, TestHttpServer& server,
          QString folder)
        : m_runner(std::move(runner)), m_floor(std::move(floor)), m_floorByLine(floorByLine),
          m_consume(consume), m_server(server), m_folder(std::move(folder))
    {
    }

    Measurement runRunner(int records, int pages)
    {
        if (!FormRuns::writeScript(m_folder, formAddress(), records)) {
            print(QStringLiteral("  !!! cannot write the script and data file in %1").arg(m_folder));
            return {};
        }
        // The journal is kept, as a run keeps it by default, but in the benchmark's own folder.
        const QStringList consuming =
            m_consume ? QStringList{QStringLiteral("--records"), QStringLiteral("-1")} : QStringList();
        return runChild(QStringLiteral("quillan-run"), m_runner,
                        FormRuns::pagesArguments(pages) + consuming +
                            QStringList{QStringLiteral("--journal"),
                                        QDir(m_folder).filePath(QStringLiteral("journal.jsonl")),
                                        QDir(m_folder).filePath(QStringLiteral("bench.qls"))},
                        records, pages);
    }

    Measurement runFloor(int records, int pages)
    {
        QStringList arguments{formAddress(), QString::number(records), QString::number(pages)};
        if (m_floorByLine)
            arguments.append(QStringLiteral("--by-line"));
        return runChild(QStringLiteral("floor"), m_floor, arguments, records, pages);
    }

private:
    QString formAddress() const { return m_server.url(QStringLiteral("/form")).toString(); }

    Measurement runChild(const QString& name, const QString& program, const QStringList& arguments,
                         int records, int pages)
    {
        m_server.clear();
        Measurement m;
        ChildRun child;
        // CPU is read at the first and the last progress line only, so that reading it does not slow
        // the records in between: it covers records - 1 of them.
        double cpuFirst = -1;
        double cpuLast = -1;
        const QString firstLine = QStringLiteral("Executed: 1 / %1").arg(records);
        const QString lastLine = QStringLiteral("Executed: %1 / %1").arg(records);
        QTimer sampler;
        sampler.setInterval(MemorySampleMs);
        const auto sample = [&] {
            const ProcessTree::Memory memory = ProcessTree::memory(child.processId());
            if (memory.treePssMiB > 0)
                m.treePssMiB.append(memory.treePssMiB);
        };
        QObject::connect(&sampler, &QTimer::timeout, &child, sample);
        QObject::connect(&child, &ChildRun::lineRead, &child, [&](const QString& text) {
            if (text == firstLine) {
                cpuFirst = ProcessTree::cpuMs(child.processId());
                sampler.start();
            }
            if (text == lastLine) {
                cpuLast = ProcessTree::cpuMs(child.processId());
                sampler.stop();
                sample(); // so that a run shorter than a sampling interval has its figure too
            }
        });
        const bool ran = child.run(program, arguments, m_folder, RunLimitMs);
        sampler.stop();
        m.ran = ran && child.exitCode() == 0;
        if (records > 1 && cpuFirst >= 0 && cpuLast >= 0)
            m.cpuMsPerRecord = (cpuLast - cpuFirst) / (records - 1);
        const FormRuns::Arrivals arrivals(m_server.requestsFor("POST", QStringLiteral("/sent")), records);
        m.exact = arrivals.exact() && (pages > 1 || arrivals.outOfOrder() == 0);
        const int throttled = int(child.standardError().count("Throttling navigation"));
        if (!m.ran) {
            print(QStringLiteral("  !!! %1 with %2 pages failed: %3 (exit status %4); its stderr: %5")
                      .arg(name)
                      .arg(pages)
                      .arg(child.failure().isEmpty() ? QStringLiteral("it ended") : child.failure())
                      .arg(child.exitCode())
                      .arg(stderrSummary(child.standardError(), !child.failure().isEmpty())));
            // Ended before it loaded anything: a page count it does not know, or no program at all.
            m.refused = m_server.requests().isEmpty();
            if (m.refused)
                return m;
        }
        time(child, records, m);
        m.ok = m.ok && m.ran;
        print(QStringLiteral("  %1 K=%2 %3 records: %4 ms/record (median gap %5 ms, CPU %6 ms), tree PSS "
                             "median %7 MiB; %8/%3 arrived once%9")
                  .arg(name.leftJustified(11))
                  .arg(pages)
                  .arg(records)
                  .arg(m.msPerRecord, 0, 'f', 2)
                  .arg(m.medianGapMs, 0, 'f', 2)
                  .arg(m.cpuMsPerRecord, 0, 'f', 2)
                  .arg(median(m.treePssMiB), 0, 'f', 0)
                  .arg(arrivals.once())
                  .arg(pages == 1 ? QStringLiteral(", in order") : QString()));
        if (!m.exact)
            print(QStringLiteral("  !!! MISSING %1, REPEATED %2, WRONG %3, OUT OF ORDER %4 of %5 records !!!")
                      .arg(arrivals.missing(0, records))
                      .arg(arrivals.repeated(0, records))
                      .arg(arrivals.wrong())
                      .arg(pages == 1 ? arrivals.outOfOrder() : 0)
                      .arg(records));
        if (throttled)
            print(QStringLiteral("  !!! the engine dropped %1 navigations (throttling) !!!").arg(throttled));
        return m;
    }

    QString m_runner;
    QString m_floor;
    bool m_floorByLine;
    bool m_consume;
    TestHttpServer& m_server;
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Throughput of quillan-run against the engine floor."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("pages"),
         QStringLiteral("Page counts to measure, each in its own series (default 1; e.g. 1,2,3,4)."),
         QStringLiteral("K,..."), QStringLiteral("1")},
        {QStringLiteral("records"), QStringLiteral("Records per timed run (default 200)."),
         QStringLiteral("N"), QStringLiteral("200")},
        {QStringLiteral("repeats"), QStringLiteral("Timed runs of each program (default 5)."),
         QStringLiteral("R"), QStringLiteral("5")},
        {QStringLiteral("check-records"),
         QStringLiteral("Records of the final run with the arrival check (default 1000; 0 skips it)."),
         QStringLiteral("M"), QStringLiteral("1000")},
        {QStringLiteral("runner"), QStringLiteral("The headless runner (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("quillan-run"))},
        {QStringLiteral("floor"), QStringLiteral("The engine floor program (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("bench_engine_floor"))},
        {QStringLiteral("by-line-floor"),
         QStringLiteral(
             "Drive the floor line by line, one script per line in a world of its own, as a run must.")},
        {QStringLiteral("consume"),
         QStringLiteral(
             "Have quillan-run consume its data file (--records -1), keeping its progress record.")},
    });
    parser.process(app);
    const QList<int> pageCounts = FormRuns::pageCounts(parser.value(QStringLiteral("pages")));
    const int records = parser.value(QStringLiteral("records")).toInt();
    const int repeats = parser.value(QStringLiteral("repeats")).toInt();
    const int checkRecords = parser.value(QStringLiteral("check-records")).toInt();
    if (pageCounts.isEmpty() || records < 1 || repeats < 1 || checkRecords < 0) {
        print(QStringLiteral("pages must be a list of counts of at least 1 (1,2,3), records and repeats at "
                             "least 1, check-records at least 0"));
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

    const bool floorByLine = parser.isSet(QStringLiteral("by-line-floor"));
    const QString floorName =
        floorByLine ? QStringLiteral("the floor driven line by line") : QStringLiteral("the floor");
    Bench bench(parser.value(QStringLiteral("runner")), parser.value(QStringLiteral("floor")), floorByLine,
                parser.isSet(QStringLiteral("consume")), server, folder.path());
    if (floorByLine)
        print(QStringLiteral(
            "The floor is driven line by line: one script per line, each after the answer to the "
            "one before, in a world of its own."));
    bool everyRecordArrived = true;
    const auto check = [&](const Measurement& m) {
        everyRecordArrived = everyRecordArrived && m.ran && m.exact;
    };

    QMap<int, Series> floorSeries;
    QMap<int, Series> runnerSeries;
    for (int pages : pageCounts) {
        Series& floor = floorSeries[pages];
        Series& runner = runnerSeries[pages];
        print(QStringLiteral("Throughput with %1 page(s): %2 records, %3 runs of each program in turn")
                  .arg(pages)
                  .arg(records)
                  .arg(repeats));
        QList<double> pairRatios;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            const Measurement f = bench.runFloor(records, pages);
            check(f);
            floor.add(f);
            if (runner.unavailable)
                continue;
            const Measurement r = bench.runRunner(records, pages);
            check(r);
            runner.add(r);
            runner.unavailable = r.refused;
            if (f.ok && r.ok)
                pairRatios.append(r.msPerRecord / f.msPerRecord);
        }
        if (runner.unavailable)
            print(
                QStringLiteral("  !!! quillan-run cannot run %1 pages (see its stderr above): its series at "
                               "K=%1 is left out")
                    .arg(pages));
        print(QStringLiteral("Median of the runs with %1 page(s): engine floor %2 ms/record, quillan-run %3 "
                             "ms/record")
                  .arg(pages)
                  .arg(figure(floor.ms(), 2))
                  .arg(figure(runner.ms(), 2)));
        if (!pairRatios.isEmpty())
            // Runs taken in turn share the machine's load of the moment: their ratio is steadier.
            print(QStringLiteral("Ratio quillan-run / floor: %1; median ratio of the runs taken in turn: %2")
                      .arg(runner.ms() / floor.ms(), 0, 'f', 3)
                      .arg(median(pairRatios), 0, 'f', 3));
        if (!floor.cpuMsPerRecord.isEmpty() && !runner.cpuMsPerRecord.isEmpty())
            print(QStringLiteral("CPU per record (median): engine floor %1 ms, quillan-run %2 ms, ratio %3")
                      .arg(median(floor.cpuMsPerRecord), 0, 'f', 2)
                      .arg(median(runner.cpuMsPerRecord), 0, 'f', 2)
                      .arg(median(runner.cpuMsPerRecord) / median(floor.cpuMsPerRecord), 0, 'f', 3));

        if (checkRecords > 0) {
            print(QStringLiteral("Arrival check with %1 page(s): %2 records").arg(pages).arg(checkRecords));
            const Measurement f = bench.runFloor(checkRecords, pages);
            check(f);
            floor.treePssMiB += f.treePssMiB;
            if (!runner.unavailable) {
                const Measurement r = bench.runRunner(checkRecords, pages);
                check(r);
                runner.treePssMiB += r.treePssMiB;
                if (f.ok && r.ok && f.msPerRecord > 0)
                    print(QStringLiteral("Ratio quillan-run / floor at %1 records: %2")
                              .arg(checkRecords)
                              .arg(r.msPerRecord / f.msPerRecord, 0, 'f', 3));
            }
        }
    }

    // Records per second against one page: the time per record with one page over that with K.
    const auto speedUp = [](const QMap<int, Series>& series, int pages) {
        const double one = series.value(1).ms();
        const double these = series.value(pages).ms();
        return one > 0 && these > 0 ? one / these : 0.0;
    };
    print(QString());
    print(QStringLiteral("Summary (medians; tree memory is the PSS of the program and its engine processes, "
                         "median / peak of the samples)"));
    print(QStringLiteral(
        "  K | floor ms/rec  x K=1  PSS MiB    | quillan-run ms/rec  x K=1  / floor  PSS MiB"));
    for (int pages : pageCounts) {
        const Series& f = floorSeries.value(pages);
        const Series& r = runnerSeries.value(pages);
        print(QStringLiteral("  %1 | %2  %3  %4 | %5  %6  %7  %8")
                  .arg(pages)
                  .arg(figure(f.ms(), 2).rightJustified(12))
                  .arg(figure(speedUp(floorSeries, pages), 2, QStringLiteral("x")).rightJustified(5))
                  .arg((figure(median(f.treePssMiB), 0) + QLatin1Char('/') + figure(f.peakPss(), 0))
                           .leftJustified(9))
                  .arg(figure(r.ms(), 2).rightJustified(18))
                  .arg(figure(speedUp(runnerSeries, pages), 2, QStringLiteral("x")).rightJustified(5))
                  .arg(figure(f.ms() > 0 ? r.ms() / f.ms() : 0, 3).rightJustified(7))
                  .arg(figure(median(r.treePssMiB), 0) + QLatin1Char('/') + figure(r.peakPss(), 0)));
    }

    print(QStringLiteral("Goals on a 2-core machine:"));
    for (auto goal = FloorRatioGoals.cbegin(); goal != FloorRatioGoals.cend(); ++goal) {
        const int pages = goal.key();
        if (!pageCounts.contains(pages))
            continue;
        const double floorMs = floorSeries.value(pages).ms();
        const double ratio = floorMs > 0 ? runnerSeries.value(pages).ms() / floorMs : 0;
        print(QStringLiteral("  quillan-run with %1 page(s) at most %2 times %3 with as many: %4 (%5)")
                  .arg(pages)
                  .arg(goal.value(), 0, 'f', 2)
                  .arg(floorName)
                  .arg(figure(ratio, 3))
                  .arg(met(ratio > 0 && ratio <= goal.value())));
    }
    for (auto goal = SpeedUpGoals.cbegin(); goal != SpeedUpGoals.cend(); ++goal) {
        if (!pageCounts.contains(goal.key()) || !pageCounts.contains(1))
            continue;
        const double gain = speedUp(runnerSeries, goal.key());
        print(
            QStringLiteral("  quillan-run with %1 pages at least %2 times the records per second of 1 page: "
                           "%3 (%4)")
                .arg(goal.key())
                .arg(goal.value())
                .arg(gain > 0 ? QString::number(gain, 'f', 2) + QLatin1Char('x')
                              : QStringLiteral("not measured"))
                .arg(met(gain >= goal.value())));
    }

    print(everyRecordArrived
              ? QStringLiteral("Every record of every run arrived once, with its values.")
              : QStringLiteral("!!! RECORDS WENT MISSING OR A RUN FAILED: see the lines marked !!! above"));
    return everyRecordArrived ? 0 : 1;
}
