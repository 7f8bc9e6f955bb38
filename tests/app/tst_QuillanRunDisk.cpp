// quillan-run with a data file whose folder cannot be written and on a file system that fills up. Both
// need a file system of the test's own (a small tmpfs, which only root may mount); as another user the
// read-only folder is made with its permissions, and the full file system is skipped.

#include "QuillanRunProgram.h"
#include "support/OwnFileSystem.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
    void progressThatCannotBeKept();

private:
    QString script(const QString& folder) const
    {
        return writeFormScript(folder, m_server.url("/form").toString().toUtf8());
    }
    QStringList arrived() const { return namesPosted(m_server, "/sent"); }
    /// The disk fills up while the first record is sent, as another program's output might fill it:
    /// `filler` takes all the room left, until the test disconnects the server's signal.
    void fillWhenTheFirstRecordArrives(const QString& filler)
    {
        connect(&m_server, &TestHttpServer::requestReceived, this,
                [this, filler](const RecordedRequest& request) {
                    if (request.method != "POST" || m_server.countFor("POST", "/sent") != 1)
                        return;
                    QFile file(filler);
                    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
                    const QByteArray block(4096, 'x');
                    while (file.write(block) == block.size()) {
                    }
                });
    }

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
    fillWhenTheFirstRecordArrives(filler);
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

void TestQuillanRunDisk::progressThatCannotBeKept()
{
    OwnFileSystem own;
    if (!own.mount(m_dir->filePath("mounted"), "256k"))
        QSKIP(qPrintable(own.why()));
    const QString mounted = own.folder();
    const QString dataPath = QDir(mounted).filePath("data.txt");
    // One record sent, then far more refused ones (each settled at once) than the progress record's
    // first block of the disk can note, then one more to send.
    QByteArray records = "a;\n";
    for (int n = 0; n < 600; ++n)
        records += "-\n";
    records += "z;\n";
    const QString scriptPath = script(mounted);
    QVERIFY(writeWhole(dataPath, records));
    QFile::remove(m_program.errorLogPath());
    const QString filler = QDir(mounted).filePath("filler");
    fillWhenTheFirstRecordArrives(filler);
    const auto full = m_program.run({"--records", "-1", "--no-journal", scriptPath});
    disconnect(&m_server, &TestHttpServer::requestReceived, this, nullptr);

    QCOMPARE(full.exitCode, 3);
    QVERIFY2(!full.err.contains("Unknown error"), full.err.constData());
    // Said in the system's words, and which record the next run sends again.
    const QRegularExpression progressFailed(
        "The progress record cannot be written, so the run stops before the next record: the record on line "
        "(\\d+) is done but not noted, so the next run sends it again unless this one rewrites the data "
        "file: .*: No space left on device\n");
    const QRegularExpressionMatch failed = progressFailed.match(QString::fromUtf8(full.err));
    QVERIFY2(failed.hasMatch(), full.err.constData());
    const int line = failed.captured(1).toInt();
    QVERIFY2(line > 2 && line < 602, full.err.constData());
    QVERIFY2(full.err.contains(QStringLiteral("The data file could not be rewritten: %1: No space left on "
                                              "device. It was left as it was; the next run of the script "
                                              "removes first the records that went through, but for the "
                                              "record on line %2, which it sends again\n")
                                   .arg(dataPath)
                                   .arg(line)
                                   .toUtf8()),
             full.err.constData());
    // Nothing after that record was tried: the last one was not sent.
    QCOMPARE(arrived(), QStringList{"a"});
    QCOMPARE(readAllOf(m_program.errorLogPath()).count("-\r\n"), line - 1);
    QCOMPARE(readAllOf(dataPath), records);

    // With room again: the noted records go first, and that one record is the first tried again.
    QVERIFY(QFile::remove(filler));
    const auto next = m_program.run({"--records", "-1", "--no-journal", scriptPath});
    QCOMPARE(next.exitCode, 1);
    QCOMPARE(arrived(), (QStringList{"a", "z"}));
    QCOMPARE(readAllOf(m_program.errorLogPath()).count("-\r\n"), 600 + 1);
}

QTEST_GUILESS_MAIN(TestQuillanRunDisk)
#include "tst_QuillanRunDisk.moc"
