#include "execution/ErrorLog.h"

#include <QDir>
#include <QFile>

namespace {

const QLatin1String kFileName("error.txt");

bool appendTo(const QString& path, const QByteArray& line)
{
    QFile file(path);
    // Unbuffered: the line goes out in one write, so that a second program appending at the same time
    // cannot cut into it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return file.write(line) == line.size();
}

} // namespace

QString ErrorLog::append(const RunEnvironment& environment, QByteArrayView record)
{
    QByteArray line;
    line.reserve(record.size() + 2);
    line.append(record);
    line.append("\r\n", 2);

    if (!environment.programFolder.isEmpty()) {
        const QString path = QDir(environment.programFolder).filePath(kFileName);
        if (appendTo(path, line))
            return path;
    }
    if (environment.userDataFolder.isEmpty() || !QDir().mkpath(environment.userDataFolder))
        return {};
    const QString path = QDir(environment.userDataFolder).filePath(kFileName);
    return appendTo(path, line) ? path : QString();
}
