// Hot-folder data files that another program is still writing, or that another run is consuming: the
// real runner on the real engine, ticks driven by hand on a set clock, so no test waits for them.

#include "ServiceOnEngine.h"
#include "execution/page/EngineSetup.h"
#include "execution/records/DataFileLock.h"
#include "scheduling/HotFolderWatcher.h"
#include "support/ManualClock.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

class TestHotFolderDataFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dataFileWrittenInTwoHalves();
    void dataFileConsumedElsewhereWaits();

private:
    QString hotFolderWithJob();
    QStringList sent() const;
    /// Returns when the tick's runs have ended.
    void tick()
    {
        m_clock.advance(HotFolderWatcher::TickPeriod);
        m_watcher->tick();
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->isSweeping(), 30000);
    }

    TestHttpServer m_server;
    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ServiceOnEngine> m_run;
    std::unique_ptr<HotFolderWatcher> m_watcher;
};

void TestHotFolderDataFiles::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), "<html><body><form action='/sent' method='post'>"
                                              "<input name='who'></form></body></html>");
}

void TestHotFolderDataFiles::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_run = std::make_unique<ServiceOnEngine>(m_root->path(), m_clock);
    m_watcher = std::make_unique<HotFolderWatcher>(m_run->service->gate(), m_clock, QString());
    m_server.clear();
}

void TestHotFolderDataFiles::cleanup()
{
    m_watcher.reset();
    m_run.reset();
    m_root.reset();
}

QString TestHotFolderDataFiles::hotFolderWithJob()
{
    const QString hot = m_root->filePath("hot");
    QDir().mkpath(hot);
    const QByteArray start = m_server.url("/form").toString().toUtf8() + "\r\n";
    QFile script(hot + "/job.qls");
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write the script");
    script.write(start + "use{people.txt|;}\r\n0;text;who;={0}\r\n0;submit;x;\r\n" + start);
    m_watcher->setFolders({{1, hot}});
    return hot + "/people.txt";
}

QStringList TestHotFolderDataFiles::sent() const
{
    QStringList records;
    for (const RecordedRequest& request : m_server.requestsFor("POST", QStringLiteral("/sent")))
        records.append(request.value(QStringLiteral("who")));
    return records;
}

void TestHotFolderDataFiles::dataFileWrittenInTwoHalves()
{
    const QString data = hotFolderWithJob();
    QStringList records;
    QByteArray bytes;
    for (int number = 1; number <= 20; ++number) {
        records.append(QStringLiteral("r%1").arg(number));
        bytes += records.last().toUtf8() + ";\r\n";
    }
    // The writer stops in the middle of record 11 and keeps the file open, unchanged, for 30 s of ticks:
    // long past the quiet time after which an unchanged file counts as complete.
    const qsizetype half = bytes.indexOf("r11;") + 2;
    QFile writer(data);
    QVERIFY(writer.open(QIODevice::WriteOnly));
    QCOMPARE(writer.write(bytes.first(half)), half);
    QVERIFY(writer.flush());
    for (int seconds = 0; seconds < 30; seconds += 10)
        tick();
    QVERIFY(m_server.requests().isEmpty());

    QCOMPARE(writer.write(bytes.sliced(half)), bytes.size() - half);
    writer.close();
    tick();
    tick();
    QCOMPARE(sent(), records);
    QVERIFY(!QFile::exists(data));
}

void TestHotFolderDataFiles::dataFileConsumedElsewhereWaits()
{
    const QString data = hotFolderWithJob();
    QFile people(data);
    QVERIFY(people.open(QIODevice::WriteOnly) && people.write("a;\r\nb;\r\n") == 8);
    people.close();
    // Another run consumes the file: the hot folder's run sends nothing and leaves it, tick after tick.
    auto other = std::make_unique<DataFileLock>();
    QString holder;
    QCOMPARE(other->tryLock(QFileInfo(data).canonicalFilePath(), &holder), DataFileLock::Result::Taken);
    tick();
    tick();
    tick();
    QVERIFY(sent().isEmpty());
    QVERIFY(QFile::exists(data));

    other.reset();
    tick();
    QCOMPARE(sent(), (QStringList{"a", "b"}));
    QVERIFY(!QFile::exists(data));
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestHotFolderDataFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HotFolderDataFiles.moc"
