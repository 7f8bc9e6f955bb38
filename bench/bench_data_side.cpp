// The data side of a run on large data files: PrepareData and FinishData of a run consuming one
// record (the records but the first are written back) on files of 100,000 and 1,000,000 records of
// about 60 bytes.
//
// Goals: under 2 s together at 1,000,000 records (about 60 MB), peak memory under 3 times the file's
// size, time growing linearly with the records. Each size is measured in a fresh process, so that its
// peak memory is its own.
//
//   bench_data_side                  measure both sizes and report
//   bench_data_side --measure FILE   (internal) one run on FILE; prints "ms prepare-ms peak-kB start-kB"

#include "execution/records/RunData.h"
#include "execution/script/ScriptLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRepeats = 3;

// A field of /proc/self/status in kB ("VmHWM" is the peak resident size, "VmRSS" the current one).
qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    // Read whole: files under /proc report no size, so reading to "the end" line by line stops at once.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QStringList script(const QString& dataPath)
{
    return {QStringLiteral("http://127.0.0.1/form"), QStringLiteral("use{%1|;}").arg(dataPath),
            QStringLiteral("0;text;first;={0}"),     QStringLiteral("0;text;last;={1}"),
            QStringLiteral("0;text;mail;={2}"),      QStringLiteral("0;select-one;city;={3}"),
            QStringLiteral("0;checkbox;news;={4}"),  QStringLiteral("0;submit;send;")};
}

// Records for the script above: five fields, each followed by ";", about 60 bytes with CR LF.
bool writeDataFile(const QString& path, int records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    static const char* const cities[] = {"Hamburg", "Berlin", "Köln", "München", "Frankfurt"};
    QByteArray chunk;
    for (int index = 0; index < records; ++index) {
        chunk += "Vorname" + QByteArray::number(index) + ";Nachname" + QByteArray::number(index % 977) +
                 ";user" + QByteArray::number(index) + "@example.org;" + cities[index % 5] + ';' +
                 QByteArray::number(index % 2) + ";\r\n";
        if (chunk.size() > (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size();
}

// One run: PrepareData, one pass over the value lines, FinishData consuming one record.
int measure(const QString& dataPath)
{
    const QStringList lines = script(dataPath);
    QTemporaryDir program;
    const qint64 startKb = statusKilobytes("VmRSS");

    QElapsedTimer timer;
    timer.start();
    qint64 prepareMs = 0;
    {
        const QString scriptPath = QFileInfo(dataPath).dir().filePath(QStringLiteral("bench.qls"));
        RunData data(RunEnvironment{program.path(), program.path()}, scriptPath, RecordChoice::consuming(1),
                     false);
        const auto passes = data.PrepareData(lines, ScriptLine::countValueLines(lines));
        if (!passes || passes->passCount != 1)
            return 1;
        prepareMs = timer.elapsed();
        const std::optional<int> pass = data.startPass();
        if (!pass)
            return 1;
        for (int index = passes->firstCommandLine - 1; index < lines.size(); ++index) {
            if (ScriptLine::splitFieldLine(lines.at(index))->kind != ScriptLine::FieldType::Submit &&
                data.EvaluateValue(*pass, lines.at(index)).refused)
                return 1;
        }
        data.EndPass(*pass, PassOutcome::WentThrough);
        data.FinishData();
    }
    const qint64 elapsedMs = timer.elapsed();

    std::printf("%lld %lld %lld %lld\n", elapsedMs, prepareMs, statusKilobytes("VmHWM"), startKb);
    return 0;
}

struct Figures
{
    qint64 ms = -1;
    qint64 prepareMs = -1;
    qint64 peakKb = -1;
    qint64 startKb = -1;
};

Figures measureInChild(const QString& dataPath)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), dataPath});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4)
        return {};
    return {parts.at(0).toLongLong(), parts.at(1).toLongLong(), parts.at(2).toLongLong(),
            parts.at(3).toLongLong()};
}

int report()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("%9s %8s %8s %8s %8s %8s %9s %9s %9s %11s\n", "records", "file MB", "ms", "prepare", "finish",
                "ns/rec", "start MB", "peak MB", "peak/file", "growth/file");
    double nsPerRecord[2] = {0, 0};
    const int sizes[2] = {100000, 1000000};
    bool met = true;
    for (int which = 0; which < 2; ++which) {
        const int records = sizes[which];
        const QString path = dir.filePath(QStringLiteral("data-%1.txt").arg(records));
        if (!writeDataFile(path, records)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const qint64 fileBytes = QFileInfo(path).size();
        Figures best;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            // Each run removes the first record; the file stays practically the same size.
            const Figures figures = measureInChild(path);
            if (figures.ms < 0) {
                std::fprintf(stderr, "measuring %d records failed\n", records);
                return 1;
            }
            if (best.ms < 0 || figures.ms < best.ms)
                best = figures;
        }
        const double fileMb = double(fileBytes) / (1024.0 * 1024.0);
        const double peakMb = double(best.peakKb) / 1024.0;
        nsPerRecord[which] = double(best.ms) * 1e6 / records;
        const double startMb = double(best.startKb) / 1024.0;
        std::printf("%9d %8.1f %8lld %8lld %8lld %8.0f %9.1f %9.1f %9.2f %11.2f\n", records, fileMb, best.ms,
                    best.prepareMs, best.ms - best.prepareMs, nsPerRecord[which], startMb, peakMb,
                    peakMb / fileMb, (peakMb - startMb) / fileMb);
        if (records == 1000000)
            met = best.ms < 2000 && peakMb < 3 * fileMb;
    }
    std::printf("time per record, 1,000,000 against 100,000: %.2f (1.00 is linear)\n",
                nsPerRecord[1] / nsPerRecord[0]);
    std::printf("goals (under 2000 ms, peak under 3x file) %s\n", met ? "met" : "MISSED");
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--measure"))
        return measure(arguments.at(2));
    return report();
}
