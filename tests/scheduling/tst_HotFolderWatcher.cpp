// The hot folder watcher end to end: real folders and files in a temporary folder, the real runner on
// the real engine, the tests' HTTP server recording what arrived. Ticks are driven by hand and the
// clock is set, so no test waits ten seconds.

#include "ServiceOnEngine.h"
#include "execution/page/EngineSetup.h"
#include "scheduling/FileStability.h"
#include "scheduling/HotFolderListing.h"
#include "scheduling/HotFolderWatcher.h"
#include "support/ManualClock.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

/// Long enough for a tick's runs on a busy machine.
constexpr int RunsMs = 30000;

const QByteArray FormPage = "<html><body><form action='/sent' method='post'>"
                            "<input name='who'></form></body></html>";

} // namespace

class TestHotFolderWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void scriptAndDataFileInAHotFolder();
    void foldersInListOrderFilesInNameOrder();
    void growingDataFileWaitsUntilItIsStable();
    void recordsAppendedDuringTheRunSurvive();
    void brokenSiteIsHeldBack_data();
    void brokenSiteIsHeldBack();
    void quietTime_data();
    void quietTime();
    void tickDuringARunIsSkipped();
    void fullPath_data();
    void fullPath();

private:
    QString writeFile(const QString& path, const QByteArray& bytes) const;
    QString folder(const QString& name) const;
    /// A script that opens `path` and, with a data file, sends each record's first field.
    QByteArray script(const QString& path, const QString& dataFile = QString()) const;
    QStringList sentRecords() const;
    QStringList openedPaths() const;
    /// Moves the clock on and ticks; returns when the tick's runs have ended.
    void tick(std::chrono::milliseconds after = 10s);

    TestHttpServer m_server;
    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ServiceOnEngine> m_run;
    HotFolderWatcher* m_watcher = nullptr;
};

void TestHotFolderWatcher::initTestCase()
{
    QVERIFY(m_server.listen());
    for (const char* path : {"/form", "/a", "/b", "/c", "/z", "/other"})
        m_server.setPage(QLatin1String(path), FormPage);
    m_server.setStalled(QStringLiteral("/stalled"));
}

void TestHotFolderWatcher::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_run = std::make_unique<ServiceOnEngine>(m_root->path(), m_clock);
    m_watcher = &m_run->service->hotFolderWatcher();
    m_server.clear();
}

void TestHotFolderWatcher::cleanup()
{
    for (const char* path : {"/form", "/sent"})
        m_server.clearFault(QLatin1String(path));
    m_watcher = nullptr;
    m_run.reset();
    m_root.reset();
}

QString TestHotFolderWatcher::writeFile(const QString& path, const QByteArray& bytes) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestHotFolderWatcher::folder(const QString& name) const
{
    const QString path = m_root->filePath(name);
    QDir().mkpath(path);
    return path;
}

QByteArray TestHotFolderWatcher::script(const QString& path, const QString& dataFile) const
{
    const QByteArray start = m_server.url(path).toString().toUtf8() + "\r\n";
    if (dataFile.isEmpty())
        return start;
    // Back to the form after each record, so that the next pass finds it.
    return start + "use{" + dataFile.toUtf8() + "|;}\r\n0;text;who;={0}\r\n0;submit;x;\r\n" + start;
}

QStringList TestHotFolderWatcher::sentRecords() const
{
    QStringList records;
    for (const RecordedRequest& request : m_server.requestsFor("POST", QStringLiteral("/sent")))
        records.append(request.value(QStringLiteral("who")));
    return records;
}

QStringList TestHotFolderWatcher::openedPaths() const
{
    QStringList paths;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.method == "GET")
            paths.append(request.path);
    }
    return paths;
}

void TestHotFolderWatcher::tick(std::chrono::milliseconds after)
{
    m_clock.advance(after);
    m_watcher->tick();
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->isSweeping(), RunsMs);
}

void TestHotFolderWatcher::scriptAndDataFileInAHotFolder()
{
    const QString hot = folder("hot");
    const QString job = writeFile(hot + "/job.qls", script("/form", "people.txt"));
    const QString data = writeFile(hot + "/people.txt", "r1;\r\nr2;\r\nr3;\r\n");
    m_watcher->setFolders({{1, hot}});

    // The first sight of a pair only notes it: it may still be being written.
    tick();
    QVERIFY(m_server.requests().isEmpty());

    tick();
    QCOMPARE(sentRecords(), (QStringList{"r1", "r2", "r3"}));
    QVERIFY(!QFile::exists(data));
    QVERIFY(QFile::exists(job));

    // With its data file gone, the script is not run at all: no page is opened for nothing.
    m_server.clear();
    tick();
    tick();
    QVERIFY(m_server.requests().isEmpty());

    // A new data file dropped beside it is consumed in its turn.
    m_server.clear();
    writeFile(hot + "/people.txt", "r4;\r\n");
    tick();
    QVERIFY(m_server.requests().isEmpty());
    tick();
    QCOMPARE(sentRecords(), QStringList{"r4"});
    QVERIFY(!QFile::exists(data));
}

void TestHotFolderWatcher::foldersInListOrderFilesInNameOrder()
{
    const QString first = folder("zeta");
    const QString second = folder("alpha");
    writeFile(first + "/z.qls", script("/z"));
    writeFile(second + "/b.qls", script("/b"));
    writeFile(second + "/a.qls", script("/a"));
    writeFile(second + "/C.qls", script("/c"));
    // Not run: another extension, a hidden file, a folder named like a script.
    writeFile(second + "/notes.txt", script("/other"));
    writeFile(second + "/.hidden.qls", script("/other"));
    folder("alpha/folder.qls");
    // A folder that cannot be listed is passed over without a word.
    m_watcher->setFolders({{3, first}, {1, m_root->filePath("gone")}, {2, second}});

    tick();
    tick();

    QCOMPARE(openedPaths(), (QStringList{"/z", "/a", "/b", "/c"}));
    // Without a data-file line a script has no data file to miss: it runs at every tick.
    m_server.clear();
    tick();
    QCOMPARE(openedPaths(), (QStringList{"/z", "/a", "/b", "/c"}));
    QCOMPARE(HotFolderListing::scriptFiles(second), (QStringList{"a.qls", "b.qls", "C.qls"}));
    QVERIFY(HotFolderListing::scriptFiles(m_root->filePath("gone")).isEmpty());
}

void TestHotFolderWatcher::growingDataFileWaitsUntilItIsStable()
{
    const QString hot = folder("hot");
    writeFile(hot + "/job.qls", script("/form", "people.txt"));
    const QString data = writeFile(hot + "/people.txt", "r1;\r\nr2;\r\n");
    m_watcher->setFolders({{1, hot}});

    tick();
    writeFile(data, "r3;\r\n"); // another program is still writing
    tick();
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(QFile::exists(data));

    tick();
    QCOMPARE(sentRecords(), (QStringList{"r1", "r2", "r3"}));
    QVERIFY(!QFile::exists(data));
}

void TestHotFolderWatcher::recordsAppendedDuringTheRunSurvive()
{
    const QString hot = folder("hot");
    writeFile(hot + "/job.qls", script("/form", "people.txt"));
    const QString data = writeFile(hot + "/people.txt", "r1;\r\nr2;\r\n");
    m_watcher->setFolders({{1, hot}});
    // Another program hands over more work while the first record is on its way.
    QObject duringThisTest;
    connect(&m_server, &TestHttpServer::requestReceived, &duringThisTest,
            [&](const RecordedRequest& request) {
                if (request.method == "POST" && sentRecords().size() == 1)
                    writeFile(data, "r3;\r\nr4;\r\n");
            });

    tick();
    tick();
    QCOMPARE(sentRecords(), (QStringList{"r1", "r2"}));
    // Deleting the data file would have taken them along: it holds exactly what came after it was read.
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("r3;\r\nr4;\r\n"));
    file.close();

    // They are new work like any other: run once they have stayed unchanged, and then gone.
    tick();
    QCOMPARE(sentRecords().size(), 2);
    tick();
    QCOMPARE(sentRecords(), (QStringList{"r1", "r2", "r3", "r4"}));
    QVERIFY(!QFile::exists(data));
}

void TestHotFolderWatcher::brokenSiteIsHeldBack_data()
{
    QTest::addColumn<QString>("down");          // the path that answers 500
    QTest::addColumn<QStringList>("logged");    // what the run that gave up put into "error.txt"
    QTest::addColumn<QStringList>("sentLater"); // once the site is back

    QTest::newRow("form's target down: three records tried")
        << "/sent" << QStringList{"r1;", "r2;", "r3;"} << QStringList{"r4", "r5", "r6"};
    QTest::newRow("start page down: none tried")
        << "/form" << QStringList{} << QStringList{"r1", "r2", "r3", "r4", "r5", "r6"};
}

void TestHotFolderWatcher::brokenSiteIsHeldBack()
{
    QFETCH(QString, down);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, sentLater);
    const QString errorLog = folder("program") + "/error.txt";
    const auto loggedRecords = [&errorLog] {
        QFile log(errorLog);
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts)
                   : QStringList{};
    };
    const QString hot = folder("hot");
    writeFile(hot + "/job.qls", script("/form", "people.txt"));
    const QString data = writeFile(hot + "/people.txt", "r1;\r\nr2;\r\nr3;\r\nr4;\r\nr5;\r\nr6;\r\n");
    m_watcher->setFolders({{1, hot}});
    m_server.setFault(down, TestHttpServer::Fault::ServerError);

    tick();
    tick();
    QCOMPARE(m_server.countFor("POST", "/sent"), logged.size());
    QCOMPARE(loggedRecords(), logged);

    // For the minute after, the site is left alone, and nothing more goes into "error.txt".
    m_server.clear();
    for (int ticks = 0; ticks < 5; ++ticks)
        tick();
    QVERIFY(m_server.requests().isEmpty());

    // The site is back: the first tick after the minute sends the rest, and the data file goes.
    m_server.clearFault(down);
    tick();
    QCOMPARE(sentRecords(), sentLater);
    QVERIFY(!QFile::exists(data));
    QCOMPARE(loggedRecords(), logged);
}

void TestHotFolderWatcher::quietTime_data()
{
    QTest::addColumn<int>("secondLookAfterMs");
    QTest::addColumn<bool>("ready");

    QTest::newRow("just short of the quiet time") << 4999 << false;
    QTest::newRow("the quiet time") << 5000 << true;
    QTest::newRow("a tick later") << 10000 << true;
    QTest::newRow("clock set back") << -60000 << false;
}

void TestHotFolderWatcher::quietTime()
{
    QFETCH(int, secondLookAfterMs);
    QFETCH(bool, ready);
    const QString hot = folder("hot");
    const QString job = writeFile(hot + "/job.qls", script("/form", "people.txt"));
    writeFile(hot + "/people.txt", "r1;\r\n");
    FileStability stability(m_clock, HotFolderWatcher::QuietTime);

    QVERIFY(!stability.isReady(job));
    m_clock.advance(std::chrono::milliseconds(secondLookAfterMs));
    QCOMPARE(stability.isReady(job), ready);
    // A quiet time after the second look it is ready whatever came before: a clock set back starts
    // the wait again from there, rather than from a moment that now lies in the future.
    m_clock.advance(HotFolderWatcher::QuietTime);
    QVERIFY(stability.isReady(job));
}

void TestHotFolderWatcher::tickDuringARunIsSkipped()
{
    const QString hot = folder("hot");
    writeFile(hot + "/job.qls", script("/form"));
    m_watcher->setFolders({{1, hot}});
    tick(); // seen once: ready at the next tick

    const QString stalled = writeFile(m_root->filePath("stalled.qls"), script("/stalled"));
    int opened = -1;
    QObject duringThisTest; // the connection ends with the test
    connect(&m_server, &TestHttpServer::requestReceived, &duringThisTest,
            [&](const RecordedRequest& request) {
                if (request.path != QLatin1String("/stalled"))
                    return;
                tick();
                QTimer::singleShot(0, &duringThisTest, [&] {
                    opened = m_server.countFor("GET", QStringLiteral("/form"));
                    m_run->runner().requestStop();
                });
            });
    runToEnd(m_run->session, RunRequest{stalled});

    QCOMPARE(opened, 0);
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/form")), 0);
    // The next tick sees the same file and runs it.
    tick();
    QCOMPARE(m_server.countFor("GET", QStringLiteral("/form")), 1);
}

void TestHotFolderWatcher::fullPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");

    QTest::newRow("root") << "/"
                          << "/job.qls";
    QTest::newRow("folder") << "/srv/hot"
                            << "/srv/hot/job.qls";
    QTest::newRow("folder with separator") << "/srv/hot/"
                                           << "/srv/hot/job.qls";
}

void TestHotFolderWatcher::fullPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(HotFolderListing::fullPath(folder, QStringLiteral("job.qls")), path);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestHotFolderWatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HotFolderWatcher.moc"
