#include "QuillanRunProgram.h"

#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

bool QuillanRunProgram::install(const QString& name)
{
    const QString built = qEnvironmentVariable("QUILLAN_BUILD_DIR") + QLatin1Char('/') + name;
    m_program = m_folder.filePath(name);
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
    process->start(m_program, arguments);
    return process;
}

QuillanRunProgram::Ended QuillanRunProgram::finish(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        QSignalSpy finished(&process, &QProcess::finished);
        // The server lives in this process: wait with the event loop running.
        if (!finished.wait(120000))
            qWarning("%s did not finish", qPrintable(process.program()));
    }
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
    if (!writeWhole(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString writeFormScript(const QString& folder, const QByteArray& page)
{
    return writeIn(folder, QStringLiteral("run.qls"),
                   page + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;x;\r\n" + page + "\r\n");
}

QStringList namesPosted(const TestHttpServer& server, const QString& path)
{
    QStringList names;
    for (const RecordedRequest& request : server.requestsFor("POST", path))
        names.append(request.value(QStringLiteral("name")));
    return names;
}
