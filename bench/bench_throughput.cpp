// Throughput of the headless runner against the engine floor, on a local server.
//
// The script fills three text fields, chooses an option of a single-choice list, ticks a check box,
// sends the form and goes back to the form with an address line, once per data record. The same loop
// runs in bench_engine_floor, a minimal program on Qt WebEngine. Both run as child processes against
// one TestHttpServer in this process, which records every request, so that each run is checked:
// every record must arrive once, in order, with its values.
//
// Method: each child prints "Executed: p / n" when pass p starts. Milliseconds per record are the
// time from the first such line (the start page has loaded: start-up is excluded) to the child's last
// line (printed once the last pass has loaded the form again), divided by the records. The median of
// the single passes (from one progress line to the next) is shown beside it.
//
//   bench_throughput [--records N] [--repeats R] [--check-records M] [--runner PATH] [--floor PATH]
//
// Defaults: 200 records, 5 repetitions of each program taken in turn (the medians are compared),
// then one run of 1,000 records each with the arrival check; the programs are looked for beside this
// one. Exit status 1 when a record went missing or a program failed.

#include "BenchForm.h"
#include "ChildRun.h"
#include "Median.h"

#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// A run of 1,000 records takes about a minute; one that takes this long has hung.
constexpr int RunLimitMs = 30 * 60 * 1000;

struct Measurement
{
    bool ok = false;
    double msPerRecord = 0;
    double medianPassMs = 0;
    int arrived = 0;            // POSTs to /sent with the right values at the right place
    int missing = 0;            // records that never arrived
    int wrong = 0;              // arrived, but with other values or out of order
    int extra = 0;              // POSTs beyond the records
    int throttled = 0;          // navigations the engine said it dropped
    double cpuMsPerRecord = -1; // CPU of the program and its engine processes; negative when unknown
};

void print(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// CPU time (user and system) used so far by a process and all its descendants (the engine's helper
// processes) in ms; negative where /proc cannot tell. Wall time suffers from whatever else runs on the
// machine; CPU time much less, so it shows the cost of each program even on a busy machine.
double treeCpuMs(qint64 root)
{
#ifdef Q_OS_LINUX
    QHash<qint64, qint64> parentOf;
    QHash<qint64, qint64> ticksOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Read whole: files under /proc report no size. The name in parentheses may hold blanks, so the
        // fields are counted from the last ')': state, parent, ..., user time (12th), system time (13th).
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        parentOf.insert(pid, fields.at(1).toLongLong());
        ticksOf.insert(pid, fields.at(11).toLongLong() + fields.at(12).toLongLong());
    }
    qint64 ticks = 0;
    for (auto it = ticksOf.cbegin(); it != ticksOf.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = parentOf.value(pid, 0)) {
            if (pid == root) {
                ticks += it.value();
                break;
            }
        }
    }
    return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
#else
    Q_UNUSED(root)
    return -1;
#endif
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The script has five value lines (three columns, the option, the check box's "=true"), so a
// well-formed record carries five separators: four used fields and an empty fifth.
bool writeScript(const QString& folder, const QString& formAddress, int records)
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
        data += QStringLiteral("%1;%2;%3;%4;;\r\n").arg(r.a, r.b, r.c, r.option).toUtf8();
    }
    return writeFile(QDir(folder).filePath(QStringLiteral("bench.qls")), script) &&
           writeFile(QDir(folder).filePath(QStringLiteral("data.txt")), data);
}

void checkArrivals(const TestHttpServer& server, int records, Measurement& m)
{
    const QList<RecordedRequest> sent = server.requestsFor("POST", QStringLiteral("/sent"));
    for (int index = 0; index < records; ++index) {
        if (index >= sent.size())
            ++m.missing;
        else if (sent.at(index).fields == BenchForm::expectedFields(index))
            ++m.arrived;
        else
            ++m.wrong;
    }
    m.extra = int(std::max<qsizetype>(0, sent.size() - records));
}

Measurement measure(const ChildRun& child, int records)
{
    Measurement m;
    QList<double> starts;
    for (const ChildRun::Line& line : child.lines()) {
        if (line.text.startsWith(QLatin1String("Executed: ")))
            starts.append(line.ms);
    }
    if (starts.size() != records || child.lines().isEmpty()) {
        print(QStringLiteral("  !!! %1 progress lines for %2 records").arg(starts.size()).arg(records));
        return m;
    }
    const double end = child.lines().constLast().ms;
    starts.append(end);
    QList<double> passes;
    for (qsizetype i = 1; i < starts.size(); ++i)
        passes.append(starts.at(i) - starts.at(i - 1));
    m.msPerRecord = (end - starts.constFirst()) / records;
    m.medianPassMs = median(passes);
    m.ok = true;
    return m;
}

class Bench
{
public:
    Bench(QString runner, QString floor, TestHttpServer& server, QString folder)
        : m_runner(std::move(runner)), m_floor(std::move(floor)), m_server(server),
          m_folder(std::move(folder))
    {
    }

    Measurement runRunner(int records)
    {
        if (!writeScript(m_folder, formAddress(), records)) {
            print(QStringLiteral("  !!! cannot write the script and data file in %1").arg(m_folder));
            return {};
        }
        return runChild(QStringLiteral("quillan-run"), m_runner,
                        {QDir(m_folder).filePath(QStringLiteral("bench.qls"))}, records);
    }

    Measurement runFloor(int records)
    {
        return runChild(QStringLiteral("floor"), m_floor, {formAddress(), QString::number(records)}, records);
    }

private:
    QString formAddress() const { return m_server.url(QStringLiteral("/form")).toString(); }

    Measurement runChild(const QString& name, const QString& program, const QStringList& arguments,
                         int records)
    {
        m_server.clear();
        ChildRun child;
        // CPU is read at the first and the last progress line only, so that reading it does not slow
        // the passes in between: it covers records - 1 passes.
        double cpuFirst = -1;
        double cpuLast = -1;
        const QString firstLine = QStringLiteral("Executed: 1 / %1").arg(records);
        const QString lastLine = QStringLiteral("Executed: %1 / %1").arg(records);
        QObject::connect(&child, &ChildRun::lineRead, &child, [&](const QString& text) {
            if (text == firstLine)
                cpuFirst = treeCpuMs(child.processId());
            if (text == lastLine)
                cpuLast = treeCpuMs(child.processId());
        });
        const bool ran = child.run(program, arguments, m_folder, RunLimitMs);
        Measurement m = measure(child, records);
        if (records > 1 && cpuFirst >= 0 && cpuLast >= 0)
            m.cpuMsPerRecord = (cpuLast - cpuFirst) / (records - 1);
        checkArrivals(m_server, records, m);
        m.throttled = int(child.standardError().count("Throttling navigation"));
        if (!ran || child.exitCode() != 0) {
            m.ok = false;
            print(QStringLiteral("  !!! %1 failed: %2 (exit status %3)")
                      .arg(name, child.failure())
                      .arg(child.exitCode()));
            print(QStringLiteral("  its stderr ends: %1")
                      .arg(QString::fromLocal8Bit(child.standardError().right(600))));
        }
        print(QStringLiteral(
                  "  %1 %2 records: %3 ms/record (median pass %4 ms, CPU %5 ms); %6/%2 arrived in order")
                  .arg(name.leftJustified(11))
                  .arg(records)
                  .arg(m.msPerRecord, 0, 'f', 2)
                  .arg(m.medianPassMs, 0, 'f', 2)
                  .arg(m.cpuMsPerRecord, 0, 'f', 2)
                  .arg(m.arrived));
        if (m.missing || m.wrong || m.extra)
            print(QStringLiteral("  !!! MISSING %1, WRONG %2, EXTRA %3 of %4 records !!!")
                      .arg(m.missing)
                      .arg(m.wrong)
                      .arg(m.extra)
                      .arg(records));
        if (m.throttled)
            print(
                QStringLiteral("  !!! the engine dropped %1 navigations (throttling) !!!").arg(m.throttled));
        return m;
    }

    QString m_runner;
    QString m_floor;
    TestHttpServer& m_server;
    QString m_folder;
};

bool allArrived(const Measurement& m, int records)
{
    return m.ok && m.arrived == records && m.extra == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Throughput of quillan-run against the engine floor."));
    parser.addHelpOption();
    parser.addOptions({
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
    });
    parser.process(app);
    const int records = parser.value(QStringLiteral("records")).toInt();
    const int repeats = parser.value(QStringLiteral("repeats")).toInt();
    const int checkRecords = parser.value(QStringLiteral("check-records")).toInt();
    if (records < 1 || repeats < 1 || checkRecords < 0) {
        print(QStringLiteral("records and repeats must be at least 1, check-records at least 0"));
        return 64;
    }

    TestHttpServer server;
    QTemporaryDir folder;
    if (!server.listen() || !folder.isValid()) {
        print(QStringLiteral("cannot listen on 127.0.0.1 or make a temporary folder"));
        return 2;
    }
    server.setPage(QStringLiteral("/form"), BenchForm::formPage());
    server.setPostResponse(QStringLiteral("/sent"), BenchForm::sentPage());

    Bench bench(parser.value(QStringLiteral("runner")), parser.value(QStringLiteral("floor")), server,
                folder.path());
    bool everyRecordArrived = true;

    print(
        QStringLiteral("Throughput: %1 records, %2 runs of each program in turn").arg(records).arg(repeats));
    QList<double> floorTimes;
    QList<double> runnerTimes;
    QList<double> pairRatios;
    QList<double> floorCpu;
    QList<double> runnerCpu;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        const Measurement floor = bench.runFloor(records);
        const Measurement runner = bench.runRunner(records);
        everyRecordArrived = everyRecordArrived && allArrived(floor, records) && allArrived(runner, records);
        if (floor.ok)
            floorTimes.append(floor.msPerRecord);
        if (runner.ok)
            runnerTimes.append(runner.msPerRecord);
        if (floor.ok && runner.ok)
            pairRatios.append(runner.msPerRecord / floor.msPerRecord);
        if (floor.cpuMsPerRecord > 0 && runner.cpuMsPerRecord > 0) {
            floorCpu.append(floor.cpuMsPerRecord);
            runnerCpu.append(runner.cpuMsPerRecord);
        }
    }
    const double floorMedian = median(floorTimes);
    const double runnerMedian = median(runnerTimes);
    print(QStringLiteral("Median of %1 runs: engine floor %2 ms/record, quillan-run %3 ms/record")
              .arg(repeats)
              .arg(floorMedian, 0, 'f', 2)
              .arg(runnerMedian, 0, 'f', 2));
    if (floorMedian > 0) {
        const double ratio = runnerMedian / floorMedian;
        print(QStringLiteral("Ratio quillan-run / floor: %1 (goal at most 1.15: %2)")
                  .arg(ratio, 0, 'f', 3)
                  .arg(ratio <= 1.15 ? QStringLiteral("met") : QStringLiteral("MISSED")));
        // Runs taken in turn share the machine's load of the moment: their ratio is steadier.
        print(
            QStringLiteral("Median ratio of the runs taken in turn: %1").arg(median(pairRatios), 0, 'f', 3));
    }
    if (!floorCpu.isEmpty())
        print(QStringLiteral("CPU per record (median): engine floor %1 ms, quillan-run %2 ms, ratio %3")
                  .arg(median(floorCpu), 0, 'f', 2)
                  .arg(median(runnerCpu), 0, 'f', 2)
                  .arg(median(runnerCpu) / median(floorCpu), 0, 'f', 3));

    if (checkRecords > 0) {
        print(QStringLiteral("Arrival check: %1 records").arg(checkRecords));
        const Measurement floor = bench.runFloor(checkRecords);
        const Measurement runner = bench.runRunner(checkRecords);
        everyRecordArrived =
            everyRecordArrived && allArrived(floor, checkRecords) && allArrived(runner, checkRecords);
        if (floor.ok && runner.ok && floor.msPerRecord > 0)
            print(QStringLiteral("Ratio quillan-run / floor at %1 records: %2")
                      .arg(checkRecords)
                      .arg(runner.msPerRecord / floor.msPerRecord, 0, 'f', 3));
    }

    print(everyRecordArrived
              ? QStringLiteral("Every record of every run arrived, in order, with its values.")
              : QStringLiteral("!!! RECORDS WENT MISSING OR A RUN FAILED: see the lines marked !!! above"));
    return everyRecordArrived ? 0 : 1;
}
