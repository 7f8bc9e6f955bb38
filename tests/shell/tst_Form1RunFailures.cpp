// The main window tells why a run it started did not send every record in a message box once the run is
// over: what went wrong with the run as a whole (a site so broken that the run gave up, a data file or
// "error.txt" that failed), how many records failed and why, where they went and where to read more.
// Real runs on the real engine against the tests' HTTP server, real files; only the person who closes
// the boxes is stood in for.

#include "TestProgram.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/EngineSetup.h"
#include "execution/records/ErrorLog.h"
#include "support/BannerPage.h"
#include "support/ReadOnlyFolder.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray FormPage =
    "<html><body><form action='/sent' method='post'><input name='q'></form></body></html>";
// A page of another colour all over, sending its form to a site that answers with an error page.
const QByteArray RedFormPage = "<html><body style='margin:0;background:#d01010'><form action='/failing' "
                               "method='post'><input name='q'></form></body></html>";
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
    void aFailuresPictureShowsWhatTheSiteAnswered();
    void escTellsWhatWasSent();

private:
    /// A script in `folder` that opens `start`, sends each record of "data.txt" beside it (none is
    /// written for null `records`), and, when `leadsBack`, returns to `start`.
    QString writeScript(const QString& folder, const QString& start, const QByteArray& records,
                        bool leadsBack = true) const;

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestForm1RunFailures::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/form"), FormPage);
    m_server.setPage(QStringLiteral("/toBroken"), BrokenTargetPage);
    m_server.setFault(QStringLiteral("/broken"), TestHttpServer::Fault::ServerError);
    m_server.setPage(QStringLiteral("/redForm"), RedFormPage);
    m_server.setPostAnswer(QStringLiteral("/failing"), [](const RecordedRequest&) {
        return TestHttpServer::PostAnswer{500, BannerPage::page, {}};
    });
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
                                          const QByteArray& records, bool leadsBack) const
{
    const QByteArray page = m_server.url(start).toString().toUtf8();
    const QByteArray script = page + "\r\nuse{data.txt|;}\r\n;text;q;={0}\r\n;submit;x;\r\n" +
                              (leadsBack ? page + "\r\n" : QByteArray());
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("data.txt"), records}, std::pair{QStringLiteral("run.qls"), script}}) {
        if (bytes.isNull())
            continue;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
    }
    return QDir(folder).filePath(QStringLiteral("run.qls"));
}

void TestForm1RunFailures::shownOnceTheRunIsOver_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("records"); // null: no data file
    QTest::addColumn<bool>("leadsBack");
    QTest::addColumn<bool>("errorLogNowhere");
    // %1: the server's address; %2: why "error.txt" failed; %3: the journal's day file; %4: "error.txt"
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("errorLabel");
    QTest::addColumn<QString>("executedLabel");

    const QString report = "Each of them, with its reason and a picture of its page, is in the report: "
                           "quillan-run --report > report.html";
    const QString inErrorLog = "The records that were refused or did not go through are in %4.";
    const QString brokenAnswer = "the page after sending could not be loaded: %1/broken: HTTP 500";

    QTest::newRow("start page answers 500")
        << "/broken" << QByteArray("a;\r\n") << true << false
        << QStringList{"The start page could not be loaded, so nothing was sent: the page could not be "
                       "loaded: %1/broken: HTTP 500"}
        << "Error: 0"
        << "Executed:";
    QTest::newRow("three records in a row did not go through")
        << "/toBroken" << QByteArray("a;\r\nb;\r\nc;\r\nd;\r\n") << true << false
        << QStringList{QStringList{
               "3 records in a row did not go through, so the run stops here: the records "
               "not yet tried stay in the data file",
               "3 records did not go through.", "Why:\n3 records: " + brokenAnswer, inErrorLog, report}
                           .join("\n\n")}
        << "Error: 3"
        << "Executed: 3 / 4";
    QTest::newRow("one record did not go through")
        << "/toBroken" << QByteArray("a;\r\n") << true << false
        << QStringList{QStringList{"1 record did not go through.", "Why:\n1 record: " + brokenAnswer,
                                   inErrorLog, report}
                           .join("\n\n")}
        << "Error: 1"
        << "Executed: 1 / 1";
    QTest::newRow("refused record, logged")
        << "/form" << QByteArray("x;y;z\r\nb;\r\n") << true << false
        << QStringList{QStringList{"1 record went through and 1 was refused.",
                                   "Why:\n1 record: the record does not have the fields the script needs",
                                   inErrorLog, report}
                           .join("\n\n")}
        << "Error: 1"
        << "Executed: 2 / 2";
    // Each record starts where the one before left: the page after sending shows no form.
    QTest::newRow("script that does not lead back")
        << "/form" << QByteArray("a;\r\nb;\r\nc;\r\n") << false << false
        << QStringList{QStringList{
               "1 record went through and 2 did not go through.",
               "Why:\n2 records: the form to send, with its button \"x\", is not on the page",
               "The first record went through, but records after it did not: each record starts on the page "
               "that the one before left, and that page does not show the form again. End the script with "
               "its start address (its first line), so that every record finds its form.",
               inErrorLog, report}
                           .join("\n\n")}
        << "Error: 2"
        << "Executed: 3 / 3";
    QTest::newRow("data file missing")
        << "/form" << QByteArray() << true << false
        << QStringList{"The data file that the script names was not found, so nothing was sent: data.txt (a "
                       "relative path is looked for in the current folder, then beside the script)"}
        << "Error: 0"
        << "Executed:";
    // Two records that could be logged nowhere: one fault, said once; and the journal, which cannot be
    // kept there either.
    QTest::newRow("error.txt written nowhere")
        << "/form" << QByteArray("x;y;z\r\nb;\r\nx;y;z\r\n") << true << true
        << QStringList{QStringList{
               "1 record went through and 2 were refused.",
               "The journal cannot be written, so this run is not kept in it: %3: its folder cannot be made",
               "\"error.txt\" cannot be written (%2): the record on line 1 stays in the data file",
               "Why:\n2 records: the record does not have the fields the script needs", report}
                           .join("\n\n")}
        << "Error: 2"
        << "Executed: 3 / 3";
}

void TestForm1RunFailures::shownOnceTheRunIsOver()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, records);
    QFETCH(bool, leadsBack);
    QFETCH(bool, errorLogNowhere);
    QFETCH(QStringList, boxes);
    QFETCH(QString, errorLabel);
    QFETCH(QString, executedLabel);
    RunEnvironment environment{m_dir->filePath("program"), m_dir->filePath("user")};
    QString whyNowhere;
    if (errorLogNowhere) {
        // Both folders lie under a regular file, which nobody can write into.
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        environment = {m_dir->filePath("blocker/program"), m_dir->filePath("blocker/user")};
        QVERIFY(ErrorLog::append(environment, "probe", &whyNowhere).isEmpty());
    }
    const QString script = writeScript(m_dir->path(), start, records, leadsBack);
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
                                                         program.clock.now().date()))
                            .replace(QLatin1String("%4"),
                                     QDir(environment.programFolder).filePath(QStringLiteral("error.txt"))));
    QCOMPARE(program.messages.texts(), expected);
    for (const CapturingMessageSeam::Message& shown : program.messages.shown) {
        QCOMPARE(shown.title, QStringLiteral("Quillan"));
        QCOMPARE(shown.owner.data(), static_cast<QWidget*>(&program.form));
    }
    QVERIFY(!shownDuringTheRun);
    QCOMPARE(program.label("Label11"), errorLabel);
    QCOMPARE(program.label("Label6"), executedLabel);

    // The next run starts afresh: what was shown is not shown again; a journal that still cannot be
    // written is the next run's own to say.
    runToEnd(program.session, RunRequest{writeScript(m_dir->path(), QStringLiteral("/form"), "c;\r\n")});
    QCoreApplication::processEvents();
    if (errorLogNowhere)
        expected.append(expected.first().section(QStringLiteral("\n\n"), 1, 1));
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

void TestForm1RunFailures::aFailuresPictureShowsWhatTheSiteAnswered()
{
    // The error answer comes the moment the form is sent, and the record fails as soon as it has
    // loaded: the window's view still shows the form page before then.
    const QString script = writeScript(m_dir->path(), QStringLiteral("/redForm"), "a;\r\n");
    QVERIFY(!script.isEmpty());
    const RunEnvironment environment{m_dir->filePath("program"), m_dir->filePath("user")};
    TestProgram program(SettingsFile::path(), true, environment);
    program.form.start();

    const RunResult result = runToEnd(program.session, RunRequest{script});

    QCOMPARE(result.notThrough, 1);
    const QString journal =
        RunJournal::dayFile(RunJournal::dayFolder(environment.userDataFolder), program.clock.now().date());
    const QList<QJsonObject> lines = RunJournal::read(journal);
    QVERIFY(!lines.isEmpty());
    const QString picture = lines.first().value("picture").toString();
    QVERIFY2(!picture.isEmpty(), qPrintable(QJsonDocument(lines.first()).toJson()));
    const QImage image(QFileInfo(journal).dir().filePath(picture));
    QVERIFY(!image.isNull());
    QCOMPARE(QColor(image.pixel(BannerPage::inBanner)), BannerPage::banner);
    QCOMPARE(QColor(image.pixel(BannerPage::besideBanner)), QColor(Qt::white));
}

void TestForm1RunFailures::escTellsWhatWasSent()
{
    // Each record opens the form first, so that Esc can find a record begun and not yet sent.
    const QByteArray page = m_server.url(QStringLiteral("/form")).toString().toUtf8();
    const QByteArray script = page + "\r\nuse{data.txt|;}\r\n" + page + "\r\n;text;q;={0}\r\n;submit;x;\r\n";
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("data.txt"), QByteArray("a;\r\nb;\r\nc;\r\n")},
                                      std::pair{QStringLiteral("run.qls"), script}}) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    TestProgram program(SettingsFile::path(), true,
                        RunEnvironment{m_dir->filePath("program"), m_dir->filePath("user")});
    program.form.start();
    program.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    QString statusWhileRunning;
    // The third record's form is being opened: two were sent, the third is begun and not tried.
    connect(&m_server, &TestHttpServer::requestReceived, &program.form, [&](const RecordedRequest& request) {
        if (request.method != "GET" || m_server.countFor("GET", QStringLiteral("/form")) != 4)
            return;
        statusWhileRunning = program.label("Label10");
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &program.form, Qt::Key_Escape);
    });

    const RunResult result =
        runToEnd(program.session, RunRequest{m_dir->filePath(QStringLiteral("run.qls"))});
    QCoreApplication::processEvents();

    QCOMPARE(result.outcome, RunOutcome::Stopped);
    QCOMPARE(m_server.countFor("POST", QStringLiteral("/sent")), 2);
    QVERIFY2(statusWhileRunning.startsWith(QStringLiteral("Esc stops the run.")),
             qPrintable(statusWhileRunning));
    QCOMPARE(program.messages.texts(),
             QStringList{"The run was stopped: 2 records were sent; the records not yet tried stay in the "
                         "data file."});
    QCOMPARE(program.label("Label6"), QStringLiteral("Executed: 2 / 3"));
    QVERIFY(!program.label("Label10").startsWith(QStringLiteral("Esc")));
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
