// quillan-run on data files that are shared, linked or not what they seem: one consumer at a time, a
// lock of a killed run taken over, a file reached through a link finished where it lies, and whatever
// is no regular file, or too large, refused with a message before anything is sent.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

class TestQuillanRunDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void secondConsumerSendsNothing();
    void lockOfAKilledRunIsTakenOver();
    void aKilledRunOfSeveralPagesSendsAgainAtMostOneRecordAPage();
    void linkedDataFile_data();
    void linkedDataFile();
    void hardLinkedDataFileIsNotConsumed();
    void notARegularFile_data();
    void notARegularFile();
    void settingsFileThatIsAPipeHoldsNothingUp();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString writeScript() const
    {
        return writeFormScript(m_dir->path(), m_server.url("/form").toString().toUtf8());
    }
    QStringList sent() const { return namesPosted(m_server, "/sent"); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRunDataFiles::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/form", plainFormPage());
    QVERIFY(m_program.install());
}

void TestQuillanRunDataFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
}

void TestQuillanRunDataFiles::secondConsumerSendsNothing()
{
    const QString data = writeIn(m_dir->path(), "data.txt", "a;\r\nb;\r\nc;\r\nd;\r\n");
    const QString script = writeScript();
    const auto first = m_program.start({"--records", "-1", script});
    QTRY_VERIFY_WITH_TIMEOUT(m_server.countFor("POST", "/sent") >= 1, 60000);
    // Held still while the second one runs, so that it is sure to be in the middle of its run.
    QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);
    const auto second = m_program.run({"--delete-data", script});
    QCOMPARE(second.exitCode, 2);
    const QByteArray holder = "process " + QByteArray::number(first->processId()) + " on ";
    QVERIFY2(second.err.contains("The data file is being consumed by another run (" + holder),
             second.err.constData());
    QVERIFY2(second.err.contains(QFileInfo(data).canonicalFilePath().toLocal8Bit()), second.err.constData());
    QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);

    const auto ended = QuillanRunProgram::finish(*first);
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(sent(), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(readAllOf(data), QByteArray("\r\n"));
    QVERIFY(!QFile::exists(data + ".quillan-lock"));
}

void TestQuillanRunDataFiles::lockOfAKilledRunIsTakenOver()
{
    const QString data = writeIn(m_dir->path(), "data.txt", "a;\r\nb;\r\nc;\r\n");
    const QString script = writeScript();
    const auto killed = m_program.start({"--delete-data", script});
    connect(&m_server, &TestHttpServer::requestReceived, killed.get(), [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 2)
            ::kill(pid_t(killed->processId()), SIGKILL);
    });
    const auto dead = QuillanRunProgram::finish(*killed);
    QVERIFY(dead.crashed);
    // Its lock file stays behind, naming it; the system let go of the lock itself.
    QVERIFY(readAllOf(data + ".quillan-lock").startsWith("process "));

    const auto next = m_program.run({"--delete-data", script});
    QCOMPARE(next.exitCode, 0);
    QVERIFY(!QFile::exists(data));
    QVERIFY(!QFile::exists(data + ".quillan-lock"));
    QVERIFY(!QFile::exists(data + ".quillan-progress"));
    // Only the record in flight at the kill may have gone twice.
    const QStringList names = sent();
    QCOMPARE(names.count("a"), 1);
    QVERIFY(names.count("b") >= 1 && names.count("b") <= 2);
    QCOMPARE(names.count("c"), 1);
}

void TestQuillanRunDataFiles::aKilledRunOfSeveralPagesSendsAgainAtMostOneRecordAPage()
{
    // Pages that settle their records close together share the syncs of their progress lines, and
    // each takes its next record only once its last is noted: a kill then finds one record a page at
    // most that went out and is not noted.
    constexpr int Pages = 3;
    constexpr int Records = 15;
    QByteArray records;
    for (int n = 1; n <= Records; ++n)
        records += "r" + QByteArray::number(n) + ";\r\n";
    const QString data = writeIn(m_dir->path(), "data.txt", records);
    const QString script = writeScript();
    const QStringList options{"--pages", QString::number(Pages), "--records", "-1", script};
    const auto killed = m_program.start(options);
    connect(&m_server, &TestHttpServer::requestReceived, killed.get(), [&](const RecordedRequest& request) {
        if (request.method == "POST" && m_server.countFor("POST", "/sent") == 7)
            ::kill(pid_t(killed->processId()), SIGKILL);
    });
    QVERIFY(QuillanRunProgram::finish(*killed).crashed);

    QCOMPARE(m_program.run(options).exitCode, 0);
    QCOMPARE(readAllOf(data), QByteArray("\r\n"));
    const QStringList names = sent();
    int again = 0;
    for (int n = 1; n <= Records; ++n) {
        const int count = int(names.count("r" + QString::number(n)));
        QVERIFY2(count >= 1, qPrintable(names.join(' ')));
        again += count - 1;
    }
    QVERIFY2(again <= Pages, qPrintable(names.join(' ')));
}

void TestQuillanRunDataFiles::linkedDataFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("linkStays");
    QTest::addColumn<QByteArray>("targetAfter");

    QTest::newRow("deleting run: link deleted, target emptied")
        << QStringList{"--delete-data"} << false << QByteArray();
    QTest::newRow("consuming run: target rewritten")
        << QStringList{"--records", "2"} << true << QByteArray("c;\r\n\r\n");
}

void TestQuillanRunDataFiles::linkedDataFile()
{
    QFETCH(QStringList, options);
    QFETCH(bool, linkStays);
    QFETCH(QByteArray, targetAfter);

    QVERIFY(QDir(m_dir->path()).mkpath("elsewhere"));
    const QString target = writeIn(path("elsewhere"), "feed.txt", "a;\r\nb;\r\nc;\r\n");
    QVERIFY(QFile::link(target, path("data.txt")));

    const auto ended = m_program.run(options << writeScript());
    QCOMPARE(ended.exitCode, 0);
    // The records sent leave the file the link points to; nothing else near it is touched.
    QCOMPARE(sent(), linkStays ? (QStringList{"a", "b"}) : (QStringList{"a", "b", "c"}));
    QCOMPARE(readAllOf(target), targetAfter);
    QCOMPARE(QFileInfo(path("data.txt")).isSymLink(), linkStays);
    QCOMPARE(QDir(path("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"feed.txt"});
}

void TestQuillanRunDataFiles::hardLinkedDataFileIsNotConsumed()
{
    const QByteArray records = "a;\r\nb;\r\n";
    const QString data = writeIn(m_dir->path(), "data.txt", records);
    QVERIFY(QDir(m_dir->path()).mkpath("other"));
    const QString otherName = path("other/data.txt");
    QCOMPARE(::link(QFile::encodeName(data).constData(), QFile::encodeName(otherName).constData()), 0);
    const QString script = writeScript();

    // Consumed under one name, its records would stay under the other and go out again from there.
    const auto consuming = m_program.run({"--records", "-1", script});
    QCOMPARE(consuming.exitCode, 3);
    QVERIFY2(consuming.err.contains("it has 2 names (hard links)"), consuming.err.constData());
    QVERIFY(sent().isEmpty());
    QCOMPARE(readAllOf(data), records);
    QCOMPARE(readAllOf(otherName), records);

    // Reading it changes no name: that run goes on.
    const auto reading = m_program.run({script});
    QCOMPARE(reading.exitCode, 0);
    QCOMPARE(sent(), (QStringList{"a", "b"}));
}

void TestQuillanRunDataFiles::notARegularFile_data()
{
    QTest::addColumn<QString>("name"); // what stands where a file is read
    QTest::addColumn<bool>("pipe");    // a named pipe; otherwise a large sparse file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString progress = "The progress record beside the data file cannot be used, so nothing was sent: ";
    QTest::newRow("progress record is a pipe")
        << "data.txt.quillan-progress" << true << 3 << progress + "%1: it is not a regular file";
    QTest::newRow("progress record of 64 MB")
        << "data.txt.quillan-progress" << false << 3 << progress + "%1: it is larger than 1 MB";
    QTest::newRow("data file is a pipe")
        << "data.txt" << true << 3 << "The data file cannot be read: %1: it is not a regular file";
    QTest::newRow("script is a pipe")
        << "run.qls" << true << 2 << "Script file '%1' cannot be run: it is not a regular file";
}

void TestQuillanRunDataFiles::notARegularFile()
{
    QFETCH(QString, name);
    QFETCH(bool, pipe);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QByteArray records = "a;\r\nb;\r\n";
    const QString script = writeScript();
    const QString data = writeIn(m_dir->path(), "data.txt", records);
    const QString odd = path(name);
    QFile::remove(odd);
    if (pipe) {
        QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
    } else {
        QFile huge(odd);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(64) << 20));
    }

    const auto ended = m_program.run({"--delete-data", script});
    QCOMPARE(ended.exitCode, exitCode);
    QVERIFY2(ended.err.contains(message.arg(QFileInfo(odd).canonicalFilePath()).toLocal8Bit()) ||
                 ended.err.contains(message.arg(odd).toLocal8Bit()),
             ended.err.constData());
    QVERIFY(sent().isEmpty());
    // Nothing was lost: the data file, or what stood there, is as it was.
    if (name != "data.txt")
        QCOMPARE(readAllOf(data), records);
    QVERIFY(QFileInfo::exists(odd));
}

void TestQuillanRunDataFiles::settingsFileThatIsAPipeHoldsNothingUp()
{
    // The user's settings file, where the program looks for it, is a named pipe that nobody writes.
    const QString settings = path("config/Quillan/Quillan.ini");
    QVERIFY(QDir(m_dir->path()).mkpath("config/Quillan"));
    QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", path("config"));
    m_program.setEnvironment(environment);
    writeIn(m_dir->path(), "data.txt", "a;\r\nb;\r\n");

    const auto ended = m_program.run({"--records", "-1", writeScript()});
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());

    // The run goes on with the defaults, and says why.
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(sent(), (QStringList{"a", "b"}));
    QVERIFY2(ended.err.contains(QString("The settings file %1 cannot be used: it is not a regular file")
                                    .arg(settings)
                                    .toLocal8Bit()),
             ended.err.constData());
    QVERIFY(!QFileInfo(settings).isFile() && QFileInfo::exists(settings));
}

QTEST_GUILESS_MAIN(TestQuillanRunDataFiles)
#include "tst_QuillanRunDataFiles.moc"
