// Records stay the user's: what quillan-run creates beside a run (the lock and the progress record while
// it runs, "error.txt", the journal and its pictures after) can be read by its user alone, whatever the
// umask, while the data file it rewrites keeps the mode its owner gave it; and no password, of an
// address or typed into a password field, reaches a text written for people or logs.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include "core/MaskedText.h"
#include "execution/records/DataFileLock.h"
#include "execution/records/ProgressRecord.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {

// The mode bits of a file or folder, as the system holds them.
int modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

class TestQuillanRunPrivacy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void whatARunCreatesIsTheUsersAlone_data();
    void whatARunCreatesIsTheUsersAlone();
    void addressesLoseTheirPasswords_data();
    void addressesLoseTheirPasswords();
    void noPasswordOfAnAddressInAnyLog_data();
    void noPasswordOfAnAddressInAnyLog();
    void typedPasswordsLoseThemselves_data();
    void typedPasswordsLoseThemselves();
    void noTypedPasswordInAnyLog_data();
    void noTypedPasswordInAnyLog();

private:
    TestHttpServer m_server;
    QuillanRunProgram m_program;
};

void TestQuillanRunPrivacy::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_program.install());
}

void TestQuillanRunPrivacy::whatARunCreatesIsTheUsersAlone_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("the usual umask 022") << 0022;
    QTest::newRow("a strict umask 077") << 0077;
}

void TestQuillanRunPrivacy::whatARunCreatesIsTheUsersAlone()
{
    QFETCH(int, umask);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataHome = dir.filePath("data");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    m_program.setEnvironment(environment);
    m_program.setUmask(umask);
    QFile::remove(m_program.errorLogPath());

    m_server.clear();
    m_server.setPage("/form", R"(<!doctype html><form action="/sent" method="post"><input name="name">
        <input name="code"><input type="submit" name="go"></form>)");
    m_server.setPostResponse("/sent", "<!doctype html><p>Thank you</p>");
    // The first answer comes late, so that the files of a running run can be looked at.
    m_server.setDelay("/sent", 3000);
    const QString data = writeIn(dir.path(), "data.txt", "ok;1;\r\nbad;\r\nfine;2;\r\n");
    QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QByteArray form = m_server.url("/form").toString().toUtf8();
    const QString script =
        writeIn(dir.path(), "shop.qls",
                form + "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;text;code;={1}\r\n;submit;go;\r\n" + form +
                    "\r\n");

    const auto process = m_program.start({"--records", "-1", script});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.countFor("POST", "/sent") > 0 || process->state() == QProcess::NotRunning, 20000);
    QCOMPARE(modeOf(ProgressRecord::pathFor(data)), 0600);
    QCOMPARE(modeOf(DataFileLock::pathFor(data)), 0600);
    m_server.setDelay("/sent", 0);
    const auto ended = QuillanRunProgram::finish(*process);
    QCOMPARE(ended.exitCode, 1); // one record refused

    // Every folder on the way to the journal, which the run made, and every file in it.
    QStringList made{dataHome};
    for (QDirIterator it(dataHome, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        made.append(it.next());
    bool sawPicture = false;
    bool sawDay = false;
    for (const QString& path : made) {
        const bool folder = QFileInfo(path).isDir();
        sawPicture = sawPicture || path.endsWith(".png");
        sawDay = sawDay || path.endsWith(".jsonl");
        QCOMPARE(std::make_pair(path, modeOf(path)), std::make_pair(path, folder ? 0700 : 0600));
    }
    QVERIFY(sawDay);
    QVERIFY(sawPicture);
    QCOMPARE(modeOf(m_program.errorLogPath()), 0600);
    QVERIFY(QFile(m_program.errorLogPath()).size() > 0);
    // The data file was rewritten (its records went) and keeps its own mode.
    QCOMPARE(modeOf(data), 0640);
    QVERIFY(!QFileInfo::exists(ProgressRecord::pathFor(data)));
}

void TestQuillanRunPrivacy::addressesLoseTheirPasswords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "open http://admin:s3cret@host:8080/a?b=1 now"
                                       << "open http://***@host:8080/a?b=1 now";
    QTest::newRow("an @ inside the password") << "https://u:p@ss@host/"
                                              << "https://***@host/";
    QTest::newRow("two addresses") << "ftp://a:b@x/ then http://c:d@y/"
                                   << "ftp://***@x/ then http://***@y/";
    QTest::newRow("an @ in the path or query stays") << "http://host/a@b?mail=x@y.org"
                                                     << "http://host/a@b?mail=x@y.org";
    QTest::newRow("a mail address stays") << "write to help@example.org"
                                          << "write to help@example.org";
}

void TestQuillanRunPrivacy::addressesLoseTheirPasswords()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(MaskedText::addresses(text), shown);
}

void TestQuillanRunPrivacy::noPasswordOfAnAddressInAnyLog_data()
{
    QTest::addColumn<bool>("startFails");
    QTest::newRow("the start page cannot be opened") << true;
    QTest::newRow("a pass's last address cannot be opened") << false;
}

void TestQuillanRunPrivacy::noPasswordOfAnAddressInAnyLog()
{
    QFETCH(bool, startFails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());
    m_program.setUmask(-1);
    m_server.clear();
    m_server.setPage("/form", R"(<!doctype html><form action="/sent" method="post"><input name="name">
        <input type="submit" name="go"></form>)");
    m_server.setPostResponse("/sent", "<!doctype html><p>Thank you</p>");
    const QByteArray secret = "Pw0rd-of-admin";
    const QByteArray dead =
        "http://admin:" + secret + "@127.0.0.1:" + QByteArray::number(TestHttpServer::closedPort()) + "/form";
    const QByteArray form = m_server.url("/form").toString().toUtf8();
    writeIn(dir.path(), "data.txt", "ok;\r\n");
    const QString script = writeIn(dir.path(), "shop.qls",
                                   (startFails ? dead : form) +
                                       "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n"
                                       ";submit;go;\r\n" +
                                       dead + "\r\n");
    const QString journal = dir.filePath("journal.jsonl");
    const auto ended = m_program.run({"--page-timeout", "5", "--journal", journal, script});
    QVERIFY2(ended.exitCode != 0, ended.err.constData());
    QVERIFY2(ended.err.contains("http://***@127.0.0.1:"), ended.err.constData());
    const auto report =
        m_program.run({"--report", QDate::currentDate().toString(Qt::ISODate), "--journal", journal});
    QCOMPARE(report.exitCode, 0);
    QFile journalFile(journal);
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    const QByteArray journalled = journalFile.readAll();
    QVERIFY(journalled.contains("***@127.0.0.1"));
    for (const QByteArray& text : {ended.out, ended.err, journalled, report.out})
        QVERIFY2(!text.contains(secret), text.constData());
}

void TestQuillanRunPrivacy::typedPasswordsLoseThemselves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QString>("shown");
    QTest::newRow("as it stands") << "refused by the site: Pa ss&wörd is too short"
                                  << QStringList{"Pa ss&wörd"} << "refused by the site: *** is too short";
    QTest::newRow("in a query, as a form encodes it")
        << "could not be loaded: http://h/sent?name=al+ice&pw=Pa+ss%26w%C3%B6rd&go=Send"
        << QStringList{"Pa ss&wörd"} << "could not be loaded: http://h/sent?name=al+ice&pw=***&go=Send";
    QTest::newRow("in a query, pretty-printed, small letters")
        << "http://h/sent?pw=Pa+ss%26wörd#top http://h/?x=pa%2bss%2b" << QStringList{"Pa ss&wörd", "pa+ss+"}
        << "http://h/sent?pw=***#top http://h/?x=***";
    QTest::newRow("a query value that holds it")
        << "http://h/?pw=xx%21S3cret%21yy&n=1" << QStringList{"S3cret"} << "http://h/?pw=***&n=1";
    QTest::newRow("the longer of two, whole")
        << "abcdef then abc" << QStringList{"abc", "abcdef"} << "*** then ***";
    QTest::newRow("an empty password is none") << "Pass 1: nothing" << QStringList{""} << "Pass 1: nothing";
    QTest::newRow("other values stay")
        << "http://h/?name=S3cre&pw=other" << QStringList{"S3cret"} << "http://h/?name=S3cre&pw=other";
}

void TestQuillanRunPrivacy::typedPasswordsLoseThemselves()
{
    QFETCH(QString, text);
    QFETCH(QStringList, passwords);
    QFETCH(QString, shown);
    QCOMPARE(MaskedText::values(text, passwords), shown);
}

void TestQuillanRunPrivacy::noTypedPasswordInAnyLog_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("siteFails");
    QTest::newRow("GET, the site answers") << QByteArray("get") << false;
    QTest::newRow("GET, the site fails") << QByteArray("get") << true;
    QTest::newRow("POST, the site answers") << QByteArray("post") << false;
    QTest::newRow("POST, the site fails") << QByteArray("post") << true;
}

void TestQuillanRunPrivacy::noTypedPasswordInAnyLog()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, siteFails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_program.setEnvironment(QProcessEnvironment::systemEnvironment());
    m_program.setUmask(-1);
    QFile::remove(m_program.errorLogPath());
    m_server.clear();
    m_server.clearFault("/sent");
    m_server.setPage("/login", "<!doctype html><form action=\"/sent\" method=\"" + method +
                                   R"("><input name="name"><input type="password" name="pw">
        <input type="password" name="pin"><input type="submit" name="go" value="Send"></form>)");
    m_server.setPage("/sent", "<!doctype html><p>Welcome</p>");
    m_server.setPostResponse("/sent", "<!doctype html><p>Welcome</p>");
    if (siteFails)
        m_server.setFault("/sent", TestHttpServer::Fault::ServerError);
    // A column with blanks, an "&" and a letter beyond ASCII, a fixed password in the script; the second
    // record lacks a value, so that the run refuses it before anything is typed.
    const QString column = "Pa ss&w\u00f6rd+1";
    const QString fixed = "Lit3ral-Pin!";
    const QByteArray records = "alice;" + column.toUtf8() + ";;\nbob;S3cond-Secret;\n";
    writeIn(dir.path(), "data.txt", records);
    const QByteArray login = m_server.url("/login").toString().toUtf8();
    const QString script = writeIn(dir.path(), "login.qls",
                                   login +
                                       "\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;password;pw;={1}\r\n"
                                       ";password;pin;=" +
                                       fixed.toUtf8() + "\r\n;submit;go;\r\n" + login + "\r\n");
    const QString journal = dir.filePath("journal.jsonl");
    const auto ended = m_program.run({"--page-timeout", "10", "--journal", journal, script});
    QCOMPARE(ended.exitCode, 1);
    const auto sent = m_server.requestsFor(method.toUpper(), "/sent");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).value("pw"), column);
    QCOMPARE(sent.at(0).value("pin"), fixed);

    const auto report =
        m_program.run({"--report", QDate::currentDate().toString(Qt::ISODate), "--journal", journal});
    QCOMPARE(report.exitCode, 0);
    const QByteArray journalled = readAllOf(journal);
    // The journal still tells the records apart: the other columns, and where the password stood.
    QVERIFY2(journalled.contains(R"("record":"alice;***;;")"), journalled.constData());
    QVERIFY2(journalled.contains(R"("record":"bob;***;")"), journalled.constData());
    // The failing page's address is the one the form was sent to, the record in its query.
    if (method == "get" && siteFails)
        QVERIFY2(journalled.contains("name=alice&pw=***&pin=***"), journalled.constData());
    for (const QString& password : {column, fixed, QString("S3cond-Secret")}) {
        const QByteArray forms[] = {password.toUtf8(), QUrl::toPercentEncoding(password),
                                    QUrl::toPercentEncoding(password, " ").replace(' ', '+')};
        for (const QByteArray& form : forms) {
            for (const QByteArray& text : {ended.out, ended.err, journalled, report.out})
                QVERIFY2(!text.contains(form), (form + " in: " + text).constData());
        }
    }
    // What a resend reads keeps the records whole.
    QCOMPARE(readAllOf(m_program.errorLogPath()),
             siteFails ? "alice;" + column.toUtf8() + ";;\r\nbob;S3cond-Secret;\r\n"
                       : QByteArray("bob;S3cond-Secret;\r\n"));
    QCOMPARE(readAllOf(dir.filePath("data.txt")), records);
}

QTEST_GUILESS_MAIN(TestQuillanRunPrivacy)
#include "tst_QuillanRunPrivacy.moc"
