// Start-up of the headless runner: from process start to the start page loaded.
//
// The script holds only its start address, on a local TestHttpServer. Each run is timed from just
// before the process starts to
//   - the moment the server sees the GET of the start page (the engine is up and loading),
//   - the line "Executed: 1 / 1" on stdout (the start page has completed; the run is about to end),
//   - the end of the process (shut-down included).
// The engine floor (bench_engine_floor with 0 records: it loads the form page once and ends) is timed
// the same way, its first stdout line standing for "loaded", to show what the bare engine costs.
//
//   bench_startup [--repeats R] [--runner PATH] [--floor PATH]
//
// Defaults: 7 runs of each program in turn (the first ones also warm the disk cache); medians shown.

#include "BenchForm.h"
#include "ChildRun.h"
#include "Median.h"

#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int RunLimitMs = 120 * 1000;

struct Timing
{
    double request = -1;
    double loaded = -1;
    double exited = -1;
};

void print(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Runs one program once; false when it failed or the page never arrived.
bool timeRun(TestHttpServer& server, const QString& path, const QString& program,
             const QStringList& arguments, const QString& folder, const QString& loadedPrefix, Timing& timing)
{
    server.clear();
    ChildRun child;
    timing = {};
    QMetaObject::Connection seen = QObject::connect(
        &server, &TestHttpServer::requestReceived, &child, [&](const RecordedRequest& request) {
            if (timing.request < 0 && request.method == "GET" && request.path == path)
                timing.request = child.elapsedMs();
        });
    const bool ran = child.run(program, arguments, folder, RunLimitMs);
    QObject::disconnect(seen);
    timing.loaded = child.firstLineMs(loadedPrefix);
    timing.exited = child.finishedMs();
    if (!ran || child.exitCode() != 0 || timing.request < 0 || timing.loaded < 0) {
        print(QStringLiteral("  !!! %1 failed: %2 (exit status %3); stderr ends: %4")
                  .arg(program, child.failure())
                  .arg(child.exitCode())
                  .arg(QString::fromLocal8Bit(child.standardError().right(600))));
        return false;
    }
    return true;
}

struct Medians
{
    double loaded = -1;
    double end = -1; // from the start page loaded to the end of the process
};

Medians report(const QString& name, const QList<Timing>& timings)
{
    QList<double> requests;
    QList<double> loads;
    QList<double> exits;
    QList<double> ends;
    QStringList each;
    for (const Timing& t : timings) {
        requests.append(t.request);
        loads.append(t.loaded);
        exits.append(t.exited);
        ends.append(t.exited - t.loaded);
        each.append(QString::number(t.loaded, 'f', 0));
    }
    const Medians medians{median(loads, -1), median(ends, -1)};
    print(QStringLiteral("%1 (median of %2): start page requested %3 ms, loaded %4 ms, process ended %5 ms "
                         "(the end alone %6 ms)")
              .arg(name)
              .arg(timings.size())
              .arg(median(requests, -1), 0, 'f', 0)
              .arg(medians.loaded, 0, 'f', 0)
              .arg(median(exits, -1), 0, 'f', 0)
              .arg(medians.end, 0, 'f', 0));
    print(QStringLiteral("  loaded, each run: %1 ms").arg(each.join(QStringLiteral(", "))));
    return medians;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up of quillan-run, to the start page loaded."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("repeats"), QStringLiteral("Runs of each program (default 7)."), QStringLiteral("R"),
         QStringLiteral("7")},
        {QStringLiteral("runner"), QStringLiteral("The headless runner (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("quillan-run"))},
        {QStringLiteral("floor"), QStringLiteral("The engine floor program (default: beside this program)."),
         QStringLiteral("PATH"), QDir(here).filePath(QStringLiteral("bench_engine_floor"))},
    });
    parser.process(app);
    const int repeats = parser.value(QStringLiteral("repeats")).toInt();
    if (repeats < 1) {
        print(QStringLiteral("repeats must be at least 1"));
        return 64;
    }

    TestHttpServer server;
    QTemporaryDir folder;
    if (!server.listen() || !folder.isValid()) {
        print(QStringLiteral("cannot listen on 127.0.0.1 or make a temporary folder"));
        return 2;
    }
    const QString path = QStringLiteral("/form");
    server.setPage(path, BenchForm::formPage());
    const QString address = server.url(path).toString();
    const QString script = QDir(folder.path()).filePath(QStringLiteral("start.qls"));
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(address.toUtf8() + "\r\n") < 0) {
        print(QStringLiteral("cannot write %1").arg(script));
        return 2;
    }
    scriptFile.close();

    QList<Timing> runner;
    QList<Timing> floor;
    bool allRan = true;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        Timing t;
        if (timeRun(server, path, parser.value(QStringLiteral("runner")), {script}, folder.path(),
                    QStringLiteral("Executed: 1 / 1"), t))
            runner.append(t);
        else
            allRan = false;
        if (timeRun(server, path, parser.value(QStringLiteral("floor")), {address, QStringLiteral("0")},
                    folder.path(), QStringLiteral("Finished"), t))
            floor.append(t);
        else
            allRan = false;
    }
    const Medians ran = report(QStringLiteral("quillan-run"), runner);
    const Medians bare = report(QStringLiteral("engine floor"), floor);
    if (bare.loaded > 0 && bare.end > 0)
        print(QStringLiteral("quillan-run / floor: start-up %1, end %2")
                  .arg(ran.loaded / bare.loaded, 0, 'f', 2)
                  .arg(ran.end / bare.end, 0, 'f', 2));
    return allRan ? 0 : 1;
}
