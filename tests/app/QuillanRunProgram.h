#pragma once

#include "support/FileBytes.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestHttpServer;

/// quillan-run as its callers run it: a copy of the built program in a folder of its own (which is where
/// it keeps "error.txt"), started as a child process while the test's event loop goes on serving pages.
class QuillanRunProgram
{
public:
    struct Ended
    {
        int exitCode = -1;
        bool crashed = false; ///< ended by a signal it did not handle
        QByteArray out;
        QByteArray err;
    };

    /// Copies the program (quillan-run, or another one of the build) from the build folder; false when it
    /// is not there.
    bool install(const QString& name = QStringLiteral("quillan-run"));
    QString folder() const { return m_folder.path(); }
    QString errorLogPath() const { return m_folder.filePath(QStringLiteral("error.txt")); }
    /// The environment of every later start (the test's own by default).
    void setEnvironment(const QProcessEnvironment& environment) { m_environment = environment; }
    /// The file-mode mask of every later start (POSIX only); -1, the default, leaves the test's own.
    void setUmask(int mask) { m_umask = mask; }

    /// Starts it and waits until it has ended.
    Ended run(const QStringList& arguments) const;
    /// Starts it; the caller waits with finish().
    std::unique_ptr<QProcess> start(const QStringList& arguments) const;
    static Ended finish(QProcess& process);

private:
    QTemporaryDir m_folder;
    QString m_program;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    int m_umask = -1;
};

/// Writes `bytes` as the file `name` in `folder` and returns its path; a test cannot go on without it.
QString writeIn(const QString& folder, const QString& name, const QByteArray& bytes);

/// The page these tests send their records from: a form of one field, "name", posted to /sent.
QByteArray plainFormPage();
/// Writes the script these tests run, as `folder`/run.qls: `page`, the data file "data.txt" beside it,
/// the record's first field into "name", send, and back to `page`.
QString writeFormScript(const QString& folder, const QByteArray& page);
/// The "name" of every POST to `path` that reached the server, in order.
QStringList namesPosted(const TestHttpServer& server, const QString& path);
/// How often each "name" was posted to `path`.
QHash<QString, int> arrivals(const TestHttpServer& server, const QString& path);
/// `count` records for the form script ("r001;" and on from `first`), each ended by CR LF; their names
/// are added to `names`.
QByteArray numberedRecords(int first, int count, QStringList* names);
/// Every record of `names` arrived by POST at `path` once or more, and nothing else did; the fail
/// names the first that did not. How many arrivals were repeats, in `twice`.
bool arrivedAtLeastOnce(const TestHttpServer& server, const QString& path, const QStringList& names,
                        int* twice, QString* fail);
/// Kills with SIGKILL every page renderer that the process `pid` started (found among its descendants in
/// /proc, on Linux only), as the system kills a renderer when memory runs out; returns how many it killed.
int killPageRenderers(qint64 pid);
