// quillan-run with a data file whose folder cannot be written and on a file system that fills up. Both
// need a file system of the test's own (a small tmpfs, which only root may mount); as another user the
// read-only folder is made with its permissions, and the full file system is skipped.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

bool command(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

} // namespace

class TestQuillanRunDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readOnlyFolder();
    void fullFileSystem();

private:
    /// A tmpfs of `size` at a folder of its own; false (with the reason in m_why) when it cannot be had.
    bool mountOwnFileSystem(const QString& size);
    QString script(const QString& folder) const
    {
        return writeFormScript(folder, m_server.url("/form").toString().toUtf8());
    }
    QStringList arrived() const { return namesPosted(m_server, "/sent"); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_mounted;
    QString m_why;
};

void TestQuillanRunDisk::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", plainFormPage());
    QVERIFY(m_program.install());
}

void TestQuillanRunDisk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
}

void TestQuillanRunDisk::cleanup()
{
    if (!m_mounted.isEmpty())
        command("umount", {"-l", m_mounted});
    m_mounted.clear();
    m_dir.reset();
}

bool TestQuillanRunDisk::mountOwnFileSystem(const QString& size)
{
    m_why = QStringLiteral("only root can mount a file system of the test's own");
    if (!isRoot())
        return false;
    const QString folder = m_dir->filePath("mounted");
    if (!QDir().mkpath(folder) || !command("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder})) {
        m_why = QStringLiteral("mount refused a tmpfs (no permission in this container)");
        return false;
    }
    m_mounted = folder;
    return true;
}

void TestQuillanRunDisk::readOnlyFolder()
{
    const bool ownFileSystem = mountOwnFileSystem("1m");
    const QString folder = ownFileSystem ? m_mounted : m_dir->filePath("readonly");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray records = "a;\r\nb;\r\n";
    const QString scriptPath = script(folder);
    QVERIFY(writeWhole(QDir(folder).filePath("data.txt"), records));
    if (ownFileSystem)
        QVERIFY(command("mount", {"-o", "remount,ro", folder}));
    else if (isRoot())
        QSKIP("root writes into any folder whose permissions forbid it, and no file system could be mounted");
    else
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    // A run that would consume the file could not take the records out: it sends none.
    const auto consuming = m_program.run({"--records", "-1", scriptPath});
    QCOMPARE(consuming.exitCode, 3);
    QCOMPARE(arrived(), QStringList{});
    QVERIFY2(consuming.err.contains("The data file cannot be consumed as asked, so nothing was sent"),
             consuming.err.constData());
    QCOMPARE(readAllOf(QDir(folder).filePath("data.txt")), records);

    // One that leaves the file as it is runs as ever.
    const auto reading = m_program.run({scriptPath});
    QCOMPARE(reading.exitCode, 0);
    QCOMPARE(arrived(), (QStringList{"a", "b"}));
    if (!ownFileSystem)
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestQuillanRunDisk::fullFileSystem()
{
    if (!mountOwnFileSystem("256k"))
        QSKIP(qPrintable(m_why));
    const QString dataPath = QDir(m_mounted).filePath("data.txt");
    const QByteArray records = "a;\r\nb;\r\nc;\r\nd;\r\n";
    const QString scriptPath = script(m_mounted);
    QVERIFY(writeWhole(dataPath, records));
    const QString filler = QDir(m_mounted).filePath("filler");
    // The disk fills up while the first record is sent, as another program's output might fill it.
    connect(&m_server, &TestHttpServer::requestReceived, this, [&](const RecordedRequest& request) {
        if (request.method != "POST" || m_server.countFor("POST", "/sent") != 1)
            return;
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size()) {
        }
    });
    const auto full = m_program.run({"--records", "2", scriptPath});
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QCOMPARE(full.exitCode, 3);
    QCOMPARE(arrived(), (QStringList{"a", "b"}));
    QVERIFY2(full.err.contains("The data file could not be rewritten"), full.err.constData());
    // Not a byte of the data file lost; what went through is noted beside it for the next run.
    QCOMPARE(readAllOf(dataPath), records);
    QVERIFY(QFile::exists(dataPath + ".quillan-progress"));

    // With room again, the next run first takes out what the last one sent, then goes on.
    QVERIFY(QFile::remove(filler));
    const auto next = m_program.run({"--records", "2", scriptPath});
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(arrived(), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(readAllOf(dataPath), QByteArray("\r\n"));
    QCOMPARE(QDir(m_mounted).entryList(QDir::Files), (QStringList{"data.txt", "run.qls"}));
}

QTEST_GUILESS_MAIN(TestQuillanRunDisk)
#include "tst_QuillanRunDisk.moc"
