// The main window tells what went wrong with a run as a whole (a site so broken that the run gave up,
// a data file or "error.txt" that failed) in a message box once the run is over; lines about single
// records stay with the error label and "error.txt". Real runs on the real engine against the tests'
// HTTP server, real files; only the person who closes the boxes is stood in for.

#include "TestProgram.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/EngineSetup.h"
#include "execution/records/ErrorLog.h"
#include "support/ReadOnlyFolder.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray FormPage =
    "<html><body><form action='/sent' method='post'><input name='q'></form></body></html>";
const QByteArray BrokenTargetPage =
    "<html><body><form action='/broken' method='post'><input name='q'></form></body></html>";

} // namespace

class TestForm1RunFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shownOnceTheRunIsOver_data();
    void shownOnceTheRunIsOver();
    void dataFileInAReadOnlyFolder();

private:
    /// A script in `folder` that opens `start`, sends each record of "data.txt" beside it, and returns.
    QString writeScript(const QString& folder, const QString& start, const QByteArray& records) const;

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestForm1RunFailures::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), FormPage);
    m_server.setPage(QStringLiteral("/toBroken"), BrokenTargetPage);
    m_server.setFault(QStringLiteral("/broken"), TestHttpServer::Fault::ServerError);
}

void TestForm1RunFailures::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("program")));
    SettingsFile::path() = m_dir->filePath(QStringLiteral("Quillan.ini"));
    m_server.clear();
}

void TestForm1RunFailures::cleanup()
{
    m_dir.reset();
}

QString TestForm1RunFailures::writeScript(const QString& folder, const QString& start,
                                          const QByteArray& records) const
{
    const QByteArray page = m_server.url(start).toString().toUtf8();
    const QByteArray script = page + "\r\nuse{data.txt|;}\r\n;text;q;={0}\r\n;submit;x;\r\n" + page + "\r\n";
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("data.txt"), records}, std::pair{QStringLiteral("run.qls"), script}}) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
    }
    return QDir(folder).filePath(QStringLiteral("run.qls"));
}

void TestForm1RunFailures::shownOnceTheRunIsOver_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("errorLogNowhere");
    QTest::addColumn<QStringList>("boxes"); // %1: the server's address; %2: why "error.txt" failed
    QTest::addColumn<QString>("errorLabel");

    QTest::newRow("start page answers 500")
        << "/broken" << QByteArray("a;\r\n") << false
        << QStringList{"The start page could not be loaded, so nothing was sent: the page could not be "
                       "loaded: %1/broken: HTTP 500"}
        << "Error: 0";
    QTest::newRow("three passes in a row did not go through")
        << "/toBroken" << QByteArray("a;\r\nb;\r\nc;\r\nd;\r\n") << false
        << QStringList{"3 passes in a row did not go through, so the run stops here: the records not yet "
                       "tried "
                       "stay in the data file"}
        << "Error: 3";
    // A record is the error label's and the log's business.
    QTest::newRow("one record did not go through")
        << "/toBroken" << QByteArray("a;\r\n") << false << QStringList{} << "Error: 1";
    QTest::newRow("refused record, logged")
        << "/form" << QByteArray("x;y;z\r\nb;\r\n") << false << QStringList{} << "Error: 1";
    // Two records that could be logged nowhere: one fault, one box; and one for the journal, which
    // cannot be kept there either.
    QTest::newRow("error.txt written nowhere")
        << "/form" << QByteArray("x;y;z\r\nb;\r\nx;y;z\r\n") << true
        << QStringList{"The journal cannot be written, so this run is not kept in it: %3: its folder cannot "
                       "be "
                       "made",
                       "\"error.txt\" cannot be written (%2): the record on line 1 stays in the data file"}
        << "Error: 2";
}

void TestForm1RunFailures::shownOnceTheRunIsOver()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, records);
    QFETCH(bool, errorLogNowhere);
    QFETCH(QStringList, boxes);
    QFETCH(QString, errorLabel);
    RunEnvironment environment{m_dir->filePath("program"), m_dir->filePath("user")};
    QString whyNowhere;
    if (errorLogNowhere) {
        // Both folders lie under a regular file, which nobody can write into.
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        environment = {m_dir->filePath("blocker/program"), m_dir->filePath("blocker/user")};
        QVERIFY(ErrorLog::append(environment, "probe", &whyNowhere).isEmpty());
    }
    const QString script = writeScript(m_dir->path(), start, records);
    QVERIFY(!script.isEmpty());
    TestProgram program(SettingsFile::path(), true, environment);
    program.form.start();
    bool shownDuringTheRun = false;
    program.messages.whileOpen = [&](const CapturingMessageSeam::Message&) {
        shownDuringTheRun = shownDuringTheRun || program.session.isBusy();
    };

    runToEnd(program.session, RunRequest{script});
    QCoreApplication::processEvents(); // what the run leaves to be shown

    QStringList expected;
    for (const QString& box : boxes)
        expected.append(QString(box)
                            .replace(QLatin1String("%1"), m_server.url(QString()).toString())
                            .replace(QLatin1String("%2"), whyNowhere)
                            .replace(QLatin1String("%3"),
                                     RunJournal::dayFile(RunJournal::dayFolder(environment.userDataFolder),
                                                         program.clock.now().date())));
    QCOMPARE(program.messages.texts(), expected);
    for (const CapturingMessageSeam::Message& shown : program.messages.shown) {
        QCOMPARE(shown.title, QStringLiteral("Quillan"));
        QCOMPARE(shown.owner.data(), static_cast<QWidget*>(&program.form));
    }
    QVERIFY(!shownDuringTheRun);
    QCOMPARE(program.label("Label11"), errorLabel);

    // The next run starts afresh: what was shown is not shown again; a journal that still cannot be
    // written is the next run's own to say.
    runToEnd(program.session, RunRequest{writeScript(m_dir->path(), QStringLiteral("/form"), "c;\r\n")});
    QCoreApplication::processEvents();
    if (errorLogNowhere)
        expected.append(expected.first());
    QCOMPARE(program.messages.texts(), expected);
}

void TestForm1RunFailures::dataFileInAReadOnlyFolder()
{
    ReadOnlyFolder folder(m_dir->filePath(QStringLiteral("readonly")));
    if (!folder.canLock())
        QSKIP("root writes into any folder whose permissions forbid it, and no file system could be mounted");
    const QByteArray records = "a;\r\nb;\r\n";
    const QString script = writeScript(folder.path(), QStringLiteral("/form"), records);
    QVERIFY(!script.isEmpty());
    QVERIFY(folder.lock());
    TestProgram program(SettingsFile::path(), true,
                        RunEnvironment{m_dir->filePath("program"), m_dir->filePath("user")});
    program.form.start();

    // As a hot folder runs it: the data file is to go once its records are sent, which it cannot.
    const RunResult result = runToEnd(program.session, RunRequest{script, RecordChoice::eachRecord(), true});

    QVERIFY(result.fault);
    QTRY_COMPARE(program.messages.shown.size(), 1);
    const QString dataPath = QDir(folder.path()).filePath(QStringLiteral("data.txt"));
    const QString text = program.messages.shown.first().text;
    QVERIFY2(
        text.startsWith("The data file cannot be consumed as asked, so nothing was sent: " + dataPath + ": "),
        qPrintable(text));
    QCOMPARE(program.messages.shown.first().title, QStringLiteral("Quillan"));
    QCOMPARE(m_server.countFor("POST", QStringLiteral("/sent")), 0);
    QFile data(dataPath);
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), records);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    TestForm1RunFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1RunFailures.moc"
