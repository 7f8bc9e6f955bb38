// quillan-run with a data file whose folder cannot be written and on a file system that fills up. Both
// need a file system of the test's own (a small tmpfs, which only root may mount); as another user the
// read-only folder is made with its permissions, and the full file system is skipped.

#include "QuillanRunProgram.h"
#include "support/OwnFileSystem.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
    QString script(const QString& folder) const
    {
        return writeFormScript(folder, m_server.url("/form").toString().toUtf8());
    }
    QStringList arrived() const { return namesPosted(m_server, "/sent"); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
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
    m_dir.reset();
}

void TestQuillanRunDisk::readOnlyFolder()
{
    ReadOnlyFolder readOnly(m_dir->filePath("readonly"));
    const QString folder = readOnly.path();
    const QByteArray records = "a;\r\nb;\r\n";
    const QString scriptPath = script(folder);
    QVERIFY(writeWhole(QDir(folder).filePath("data.txt"), records));
    if (!readOnly.canLock())
        QSKIP("root writes into any folder whose permissions forbid it, and no file system could be mounted");
    QVERIFY(readOnly.lock());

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
}

void TestQuillanRunDisk::fullFileSystem()
{
    OwnFileSystem own;
    if (!own.mount(m_dir->filePath("mounted"), "256k"))
        QSKIP(qPrintable(own.why()));
    const QString mounted = own.folder();
    const QString dataPath = QDir(mounted).filePath("data.txt");
    const QByteArray records = "a;\r\nb;\r\nc;\r\nd;\r\n";
    const QString scriptPath = script(mounted);
    QVERIFY(writeWhole(dataPath, records));
    const QString filler = QDir(mounted).filePath("filler");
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
    QCOMPARE(QDir(mounted).entryList(QDir::Files), (QStringList{"data.txt", "run.qls"}));
}

QTEST_GUILESS_MAIN(TestQuillanRunDisk)
#include "tst_QuillanRunDisk.moc"
