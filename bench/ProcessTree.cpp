#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
struct Snapshot
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, qint64> ticksOf;
};

Snapshot snapshot()
{
    Snapshot s;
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
        s.parentOf.insert(pid, fields.at(1).toLongLong());
        s.ticksOf.insert(pid, fields.at(11).toLongLong() + fields.at(12).toLongLong());
    }
    return s;
}

QList<qint64> members(const Snapshot& s, qint64 root)
{
    QList<qint64> tree;
    for (auto it = s.parentOf.cbegin(); it != s.parentOf.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = s.parentOf.value(pid, 0)) {
            if (pid == root) {
                tree.append(it.key());
                break;
            }
        }
    }
    return tree;
}

// The value in kB of the line that begins with `key` in a /proc file of "Key:   value kB" lines.
qint64 kiBField(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
#endif

} // namespace

double ProcessTree::cpuMs(qint64 root)
{
#ifdef Q_OS_LINUX
    const Snapshot s = snapshot();
    qint64 ticks = 0;
    for (qint64 pid : members(s, root))
        ticks += s.ticksOf.value(pid);
    return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
#else
    Q_UNUSED(root)
    return -1;
#endif
}

ProcessTree::Memory ProcessTree::memory(qint64 root)
{
    Memory m;
#ifdef Q_OS_LINUX
    if (root <= 0)
        return m;
    const qint64 rss = kiBField(QStringLiteral("/proc/%1/status").arg(root), "VmRSS:");
    if (rss < 0) // the process has ended
        return m;
    m.mainRssMiB = double(rss) / 1024.0;
    qint64 pss = 0;
    for (qint64 pid : members(snapshot(), root)) {
        // A helper that ended between the two reads simply no longer counts.
        const qint64 own = kiBField(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
        if (own >= 0) {
            pss += own;
            ++m.processes;
        }
    }
    m.treePssMiB = double(pss) / 1024.0;
#else
    Q_UNUSED(root)
#endif
    return m;
}
