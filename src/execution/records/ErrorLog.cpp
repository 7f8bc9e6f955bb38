#include "execution/records/ErrorLog.h"

#include "core/DurableFile.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QStringList>

namespace {

const QString kFileName = QStringLiteral("error.txt");

} // namespace

QString ErrorLog::append(const RunEnvironment& environment, QByteArrayView record, QString* error)
{
    QByteArray line;
    line.reserve(record.size() + 2);
    line.append(record);
    line.append("\r\n", 2);

    // The tasks of a split data file run on several machines over one shared folder, where appends from
    // several machines to one file are not safe: each has a file of its own.
    const QString name = environment.task.inName(kFileName);
    QStringList failures;
    QString why;
    if (!environment.programFolder.isEmpty()) {
        const QString path = QDir(environment.programFolder).filePath(name);
        if (DurableFile::append(path, line, &why))
            return path;
        failures.append(QStringLiteral("%1: %2").arg(path, why));
    }
    if (!environment.userDataFolder.isEmpty()) {
        const QString path = QDir(environment.userDataFolder).filePath(name);
        if (!PrivateFiles::makeFolder(environment.userDataFolder))
            failures.append(QStringLiteral("%1: the folder cannot be made").arg(path));
        else if (DurableFile::append(path, line, &why))
            return path;
        else
            failures.append(QStringLiteral("%1: %2").arg(path, why));
    }
    if (error)
        *error = failures.join(QLatin1String("; "));
    return {};
}
