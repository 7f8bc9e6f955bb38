// Records per second of N tasks of one job on this machine: N copies of `quillan-run --shard I/N`
// started at once over one data file, as an array job's tasks on one node start, against the form of
// the throughput benchmark on a local server.
//
// Method: for each N, R runs (a fresh data file each); the rate is the records over the time from the
// first form to reach the server to the last, and the whole time is from the start of the N programs to
// the end of the last (start-up and sharing out included). Each run is checked at the server: every
// record must arrive exactly once with its values. The machine's load average before each N is shown,
// since other work on it shifts the figures.
//
//   bench_shards [--tasks 1,2,4] [--records N] [--repeats R] [--runner PATH]
//
// Defaults: tasks 1,2,4, 400 records, 3 runs; quillan-run is looked for beside this program. Exit
// status 1 when a record went missing or twice, or a task failed.

#include "FormRuns.h"
#include "Median.h"

#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using FormRuns::print;

namespace {

// 400 records take well under a minute even on one task; one that takes this long has hung.
constexpr int RunLimitMs = 20 * 60 * 1000;

struct Measurement
{
    bool exact = false;
    double recordsPerSecond = 0; ///< first form at the server to the last
    double wholeSeconds = 0;     ///< start of the tasks to the end of the last
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

Measurement runTasks(const QString& runner, TestHttpServer& server, int tasks, int records)
{
    Measurement m;
    QTemporaryDir folder;
    if (!folder.isValid() ||
        !FormRuns::writeScript(folder.path(), server.url(QStringLiteral("/form")).toString(), records))
        return m;
    server.clear();
    QElapsedTimer clock;
    double firstSent = -1;
    double lastSent = -1;
    const auto connection =
        QObject::connect(&server, &TestHttpServer::requestReceived, [&](const RecordedRequest& request) {
            if (request.method != "POST")
                return;
            lastSent = double(clock.nsecsElapsed()) / 1e6;
            if (firstSent < 0)
                firstSent = lastSent;
        });

    clock.start();
    std::vector<std::unique_ptr<QProcess>> children;
    int running = 0;
    bool failed = false;
    QEventLoop loop;
    for (int task = 0; task < tasks; ++task) {
        auto child = std::make_unique<QProcess>();
        child->setWorkingDirectory(folder.path());
        // Each task's error file and journal are its own; the journal in the run's folder.
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setStandardErrorFile(folder.filePath(QStringLiteral("task-%1.err").arg(task)));
        QObject::connect(child.get(), &QProcess::finished, &loop,
                         [&, task](int exitCode, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || exitCode != 0) {
                                 print(QStringLiteral("  !!! task %1 of %2 ended with %3")
                                           .arg(task)
                                           .arg(tasks)
                                           .arg(status == QProcess::NormalExit ? exitCode : -1));
                                 failed = true;
                             }
                             if (--running == 0)
                                 loop.quit();
                         });
        child->start(runner, {QStringLiteral("--shard"), QStringLiteral("%1/%2").arg(task).arg(tasks),
                              QStringLiteral("--records"), QStringLiteral("-1"), QStringLiteral("--journal"),
                              folder.filePath(QStringLiteral("journal.jsonl")), QStringLiteral("bench.qls")});
        ++running;
        children.push_back(std::move(child));
    }
    QTimer::singleShot(RunLimitMs, &loop, [&] {
        print(QStringLiteral("  !!! the tasks did not end within %1 minutes").arg(RunLimitMs / 60000));
        for (const auto& child : children)
            child->kill();
        failed = true;
    });
    loop.exec();
    m.wholeSeconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);

    const FormRuns::Arrivals arrivals(server.requestsFor("POST", QStringLiteral("/sent")), records);
    m.exact = !failed && arrivals.exact();
    if (!arrivals.exact())
        print(QStringLiteral("  !!! MISSING %1, REPEATED %2, WRONG %3")
                  .arg(arrivals.missing(0, records))
                  .arg(arrivals.repeated(0, records))
                  .arg(arrivals.wrong()));
    if (lastSent > firstSent && records > 1)
        m.recordsPerSecond = (records - 1) / ((lastSent - firstSent) / 1000);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Records per second of 1, 2 and 4 tasks of one job."));
    parser.addHelpOption();
    const QCommandLineOption tasksOption(QStringLiteral("tasks"), QStringLiteral("task counts"),
                                         QStringLiteral("list"), QStringLiteral("1,2,4"));
    const QCommandLineOption recordsOption(QStringLiteral("records"), QStringLiteral("records a run"),
                                           QStringLiteral("N"), QStringLiteral("400"));
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"), QStringLiteral("runs of each count"),
                                           QStringLiteral("R"), QStringLiteral("3"));
    const QCommandLineOption runnerOption(
        QStringLiteral("runner"), QStringLiteral("quillan-run to measure"), QStringLiteral("PATH"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillan-run")));
    parser.addOptions({tasksOption, recordsOption, repeatsOption, runnerOption});
    parser.process(app);

    const QList<int> counts = FormRuns::pageCounts(parser.value(tasksOption));
    const int records = parser.value(recordsOption).toInt();
    const int repeats = parser.value(repeatsOption).toInt();
    if (counts.isEmpty() || records < 2 || repeats < 1) {
        print(QStringLiteral("bench_shards: --tasks needs a list such as 1,2,4, --records 2 or more and "
                             "--repeats 1 or more"));
        return 64;
    }
    TestHttpServer server;
    if (!FormRuns::serveForm(server))
        return 1;

    bool allExact = true;
    QList<std::pair<int, QList<Measurement>>> results;
    for (const int tasks : counts) {
        print(QStringLiteral("%1 task(s), %2 records, load average before: %3")
                  .arg(tasks)
                  .arg(records)
                  .arg(loadAverage()));
        QList<Measurement> runs;
        for (int run = 0; run < repeats; ++run) {
            const Measurement m = runTasks(parser.value(runnerOption), server, tasks, records);
            print(QStringLiteral("  run %1: %2 records/s, %3 s in all%4")
                      .arg(run + 1)
                      .arg(m.recordsPerSecond, 0, 'f', 1)
                      .arg(m.wholeSeconds, 0, 'f', 1)
                      .arg(m.exact ? QString() : QStringLiteral(" (not exact)")));
            allExact = allExact && m.exact;
            runs.append(m);
        }
        results.append({tasks, runs});
    }

    print(QStringLiteral("\ntasks | records/s (median) | per task | against 1 task | whole run s (median)"));
    double oneTask = 0;
    for (const auto& [tasks, runs] : results) {
        QList<double> rates;
        QList<double> wholes;
        for (const Measurement& m : runs) {
            rates.append(m.recordsPerSecond);
            wholes.append(m.wholeSeconds);
        }
        const double rate = median(rates);
        if (tasks == 1)
            oneTask = rate;
        print(QStringLiteral("%1 | %2 | %3 | %4 | %5")
                  .arg(tasks)
                  .arg(rate, 0, 'f', 1)
                  .arg(rate / tasks, 0, 'f', 1)
                  .arg(oneTask > 0 ? QString::number(rate / oneTask, 'f', 2) : QStringLiteral("-"))
                  .arg(median(wholes), 0, 'f', 1));
    }
    print(QStringLiteral("load average after: %1").arg(loadAverage()));
    return allExact ? 0 : 1;
}
