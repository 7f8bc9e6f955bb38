/*
 * Starts the child with QProcess and waits in a local event loop, which ends when the child
 * finishes or fails to start; a single-shot timer kills a child that overruns. Output is collected
 * by signal handlers while the loop turns and once more afterwards. Each run first resets the
 * results that the accessors return.
 */
#include "ChildRun.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

ChildRun::ChildRun(QObject* parent) : QObject(parent) {}

bool ChildRun::run(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   int limitMs)
{
    m_lines.clear();
    m_standardError.clear();
    m_exitCode = -1;
    m_finishedMs = -1;
    m_failure.clear();
    m_processId = 0;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);

    const auto readLines = [this, &process] {
        // Lines that arrive together get the same time: the time this process could first see them.
        const double now = elapsedMs();
        // Only whole lines are taken; a partial one stays buffered until its line end arrives or
        // the run ends.
        while (process.canReadLine()) {
            m_lines.append({now, QString::fromLocal8Bit(process.readLine()).trimmed()});
            Q_EMIT lineRead(m_lines.constLast().text);
        }
    };

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool killed = false;
    connect(&process, &QProcess::readyReadStandardOutput, this, readLines);
    connect(&process, &QProcess::readyReadStandardError, this,
            [this, &process] { m_standardError += process.readAllStandardError(); });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        // A crash also emits finished, so only a failed start, which does not, has to end the loop
        // here.
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    connect(&limit, &QTimer::timeout, &loop, [&] {
        killed = true;
        process.kill();
    });

    m_clock.start();
    process.start();
    m_processId = process.processId();
    limit.start(limitMs);
    // A start that fails within start() has already called quit() on a loop not yet running, which
    // has no effect; exec() would then wait for a signal that has passed.
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    m_finishedMs = elapsedMs();

    if (process.error() == QProcess::FailedToStart) {
        m_failure = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        return false;
    }
    process.waitForFinished(5000);
    readLines();
    if (!process.atEnd()) // a last line without a line end
        m_lines.append({m_finishedMs, QString::fromLocal8Bit(process.readAll()).trimmed()});
    m_standardError += process.readAllStandardError();
    m_exitCode = process.exitCode();

    // Checked before the crash test, because a killed process also reports CrashExit.
    if (killed) {
        m_failure = QStringLiteral("%1 was stopped after %2 s").arg(program).arg(limitMs / 1000);
        return false;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        m_failure = QStringLiteral("%1 crashed").arg(program);
        return false;
    }
    return true;
}

double ChildRun::firstLineMs(const QString& prefix) const
{
    for (const Line& line : m_lines) {
        if (line.text.startsWith(prefix))
            return line.ms;
    }
    // Measured times are not negative, so -1 cannot be mistaken for one.
    return -1;
}
