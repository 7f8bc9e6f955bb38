/*
 * Runs a built program as a child process for the tests, writes the scripts and data files it
 * needs, and judges what a test server received from it. install() has to succeed before a start,
 * since it sets the path that start() launches; run() is start() followed by finish().
 * namesPosted() is the base of the counting: arrivals() tallies its names, and
 * arrivedAtLeastOnce() uses the tally to find lost, repeated and foreign records.
 * killPageRenderers() needs none of this and works from a process id alone.
 */
#include "QuillanRunProgram.h"

#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QSignalSpy>

#if defined(Q_OS_LINUX)
#include <signal.h>
#endif
#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

bool QuillanRunProgram::install(const QString& name)
{
    const QString built = qEnvironmentVariable("QUILLAN_BUILD_DIR") + QLatin1Char('/') + name;
    m_program = m_folder.filePath(name);
    // QFile::copy() never overwrites, so a second install() of the same name returns false,
    // although m_program still points at the first copy.
    return m_folder.isValid() && QFile::copy(built, m_program);
}

QuillanRunProgram::Ended QuillanRunProgram::run(const QStringList& arguments) const
{
    const auto process = start(arguments);
    return finish(*process);
}

std::unique_ptr<QProcess> QuillanRunProgram::start(const QStringList& arguments) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
#if defined(Q_OS_UNIX)
    // The modifier runs in the child between fork and exec, so the test's own mask stays as it is.
    // The mask is captured by value, which leaves the process independent of this object.
    if (m_umask >= 0)
        process->setChildProcessModifier([mask = m_umask] { ::umask(mode_t(mask)); });
#endif
    process->start(m_program, arguments);
    return process;
}

QuillanRunProgram::Ended QuillanRunProgram::finish(QProcess& process)
{
    // A process that has already ended has sent its finished signal, and waiting for another one
    // would use up the whole time limit.
    if (process.state() != QProcess::NotRunning) {
        QSignalSpy finished(&process, &QProcess::finished);
        // The server lives in this process: wait with the event loop running.
        if (!finished.wait(120000))
            qWarning("%s did not finish", qPrintable(process.program()));
    }
    // After a timeout these are the values of a process that may still be running. exitCode means
    // something only when crashed is false, and output that the caller has read before is not in
    // out.
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray plainFormPage()
{
    return R"(<!doctype html><form action="/sent" method="post"><input name="name"></form>)";
}

QString writeIn(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    // qFatal() aborts the whole test program, so callers use the returned path without checking
    // it.
    if (!writeWhole(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString writeFormScript(const QString& folder, const QByteArray& page)
{
    // The page is both the first and the last line, because each further pass starts where the one
    // before ended and needs the form again.
    return writeIn(folder, QStringLiteral("run.qls"),
                   page + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n" + page + "\r\n");
}

QHash<QString, int> arrivals(const TestHttpServer& server, const QString& path)
{
    QHash<QString, int> count;
    for (const QString& name : namesPosted(server, path))
        ++count[name];
    return count;
}

QByteArray numberedRecords(int first, int count, QStringList* names)
{
    QByteArray bytes;
    for (int number = first; number < first + count; ++number) {
        // Padded to three digits: first 9 and count 2 give "r009" and "r010".
        const QString name = QStringLiteral("r%1").arg(number, 3, 10, QLatin1Char('0'));
        names->append(name);
        bytes += name.toUtf8() + ";\r\n";
    }
    return bytes;
}

bool arrivedAtLeastOnce(const TestHttpServer& server, const QString& path, const QStringList& names,
                        int* twice, QString* fail)
{
    const QHash<QString, int> count = arrivals(server, path);
    *twice = 0;
    // One arrival of each name is due and the others are repeats: counts of 1, 3 and 1 make
    // `twice` 2. When a name is lost, `twice` holds only the sum up to that name.
    for (const QString& name : names) {
        if (count.value(name) < 1) {
            *fail = name + QStringLiteral(" was lost");
            return false;
        }
        *twice += count.value(name) - 1;
    }
    // All names were found above, so a larger tally means foreign names: 3 expected and 4 tallied
    // is 1 too many. This needs `names` to be free of duplicates.
    if (count.size() != names.size()) {
        *fail = QStringLiteral("%1 records arrived that were never in the data file")
                    .arg(count.size() - names.size());
        return false;
    }
    return true;
}

QStringList namesPosted(const TestHttpServer& server, const QString& path)
{
    QStringList names;
    for (const RecordedRequest& request : server.requestsFor("POST", path))
        names.append(request.value(QStringLiteral("name")));
    return names;
}

int killPageRenderers(qint64 pid)
{
#if !defined(Q_OS_LINUX)
    Q_UNUSED(pid);
    return 0;
#else
    // Chromium forks its renderers from a "zygote" helper of the program, and a fork keeps the zygote's
    // command line; the zygote that forks the renderers is the one not marked "--no-zygote-sandbox".
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const qint64 child = entry.toLongLong(&isProcess);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // /proc also holds entries that are not processes, and a process may end between the
        // listing and the open; both are passed over.
        if (!isProcess || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after its end.
        const QByteArray line = stat.readAll();
        // Two characters after the last ")" the state begins, so "12 (a b) S 7 ..." splits into
        // "S", "7" and so on, with the parent at index 1.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), child);
    }
    const auto commandLine = [](qint64 process) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(process));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    int killed = 0;
    // Walks the tree breadth first from `pid`, which is itself never killed. The tree was read
    // once above, so a process forked since then is not seen.
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 parent = pending.takeFirst();
        const QByteArray parentLine = commandLine(parent);
        const bool forksRenderers =
            parentLine.contains("--type=zygote") && !parentLine.contains("--no-zygote-sandbox");
        for (const qint64 child : children.values(parent)) {
            // Below the forking zygote a child is killed whatever its command line says, as it
            // still shows the zygote's. A child that is spared, or that could not be killed, is
            // queued so that its own children are examined.
            if ((forksRenderers || commandLine(child).contains("--type=renderer")) &&
                ::kill(pid_t(child), SIGKILL) == 0)
                ++killed;
            else
                pending.append(child);
        }
    }
    return killed;
#endif
}
