#include "execution/records/ErrorLog.h"

#include "core/DurableFile.h"
#include "core/PrivateFiles.h"

#include <QDir>
#include <QStringList>

namespace {

const QLatin1String kFileName("error.txt");

} // namespace

QString ErrorLog::append(const RunEnvironment& environment, QByteArrayView record, QString* error)
{
    QByteArray line;
    line.reserve(record.size() + 2);
    line.append(record);
    line.append("\r\n", 2);

    QStringList failures;
    QString why;
    if (!environment.programFolder.isEmpty()) {
        const QString path = QDir(environment.programFolder).filePath(kFileName);
        if (DurableFile::append(path, line, &why))
            return path;
        failures.append(QStringLiteral("%1: %2").arg(path, why));
    }
    if (!environment.userDataFolder.isEmpty()) {
        const QString path = QDir(environment.userDataFolder).filePath(kFileName);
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
