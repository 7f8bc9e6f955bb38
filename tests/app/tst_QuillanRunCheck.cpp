// quillan-run --check against pages as sites build them: what it finds, its exit status, and that the
// server received no form and no file changed. And a script line too long to read stays a short line.

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// An order form with a list, a button that sends it, and a link.
const QByteArray OrderPage = R"(<!doctype html><form name="order" action="/sent" method="post">
<input name="name"><select name="colour"><option>Red</option><option>Green</option><option>Blue</option>
</select><button type="submit" name="x">Order</button></form><a href="/order">Again</a>)";

// Its note field comes a second after the load, while the page shows that it is still loading.
const QByteArray LatePage = R"(<!doctype html><p id="state">Loading</p><form action="/sent" method="post">
<input name="name"></form><script>
var dots = setInterval(function () { state.textContent += '.'; }, 100);
setTimeout(function () { clearInterval(dots);
  document.forms[0].insertAdjacentHTML('beforeend', '<textarea name="note"></textarea>'); }, 1000);
</script>)";

} // namespace

// check() runs the same steps for every row and compares the complete output, while the other
// tests cover what is refused before a page is examined. The server and program are shared; m_dir
// is new for each row.
class TestQuillanRunCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void check_data();
    void check();
    void scriptThatARunRefuses_data();
    void scriptThatARunRefuses();
    void checkTakesNoRecordsOrDeletion();
    void helpSaysWhatACheckCannotSee();
    void hugeAddressLineGivesAShortLine();

private:
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRunCheck::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/order", OrderPage);
    m_server.setPage("/late", LatePage);
    // A page that answers with a server error, for the row in which the start page cannot be
    // loaded.
    m_server.setFault("/broken", TestHttpServer::Fault::ServerError);
    QVERIFY(m_program.install());
}

void TestQuillanRunCheck::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a folder the later writeIn() would abort the whole program, so the test fails here
    // instead.
    QVERIFY(m_dir->isValid());
    m_server.clear();
}

void TestQuillanRunCheck::check_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("lines"); // after the start page and the data-file line
    QTest::addColumn<bool>("closes");      // the script ends with its start address
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("exitCode");

    // Each finding comes from a different place: the form has no "email", the first record asks
    // for a colour that is not offered, and Bob's record has one field where {2} calls for three.
    // The valid third record adds nothing.
    QTest::newRow("a field, an option and a record missing")
        << "/order"
        << QByteArray("order;text;name;={0}\r\norder;text;email;={1}\r\n;select-one;colour;={2}\r\n"
                      ";submit;x;\r\n")
        << true << QByteArray("Ann;ann@example.org;Purple;\r\nBob;\r\nCid;cid@example.org;Red;\r\n")
        << QByteArray("Script line 4: field \"email\" is not in form \"order\"\n"
                      "Script line 5: list \"colour\" has no option \"Purple\"\n"
                      "Data file line 2 would be refused: it has 1 field, the script needs 3\n"
                      "3 findings: checked the page up to script line 6, the first submit line, and 3 "
                      "records; nothing was sent\n")
        << 1;
    QTest::newRow("a form, a link and an option position missing")
        << "/order"
        << QByteArray("login;text;user;={0}\r\nlogin;password;pass;={0}\r\n;href;3;\r\n"
                      ";select-one;colour;=7\r\n;select-one;colour;=1\r\n;submit;x;\r\n")
        << true << QByteArray("Ann;x;7;1;\r\n")
        << QByteArray("Script line 3: form \"login\" is not on the page\n"
                      "Script line 5: link 3 is not on the page (it has 1 link)\n"
                      "Script line 6: list \"colour\" has no option \"7\"\n"
                      "3 findings: checked the page up to script line 8, the first submit line, and 1 "
                      "record; nothing was sent\n")
        << 1;
    // The note field appears a second after the load. An examination right after loading would
    // report it as missing and fail the row.
    QTest::newRow("clean, with a field the page builds late")
        << "/late" << QByteArray(";text;name;={0}\r\n;textarea;note;={1}\r\n;submit;x;\r\n") << true
        << QByteArray("Ann;Hello;\r\n")
        << QByteArray("No findings: checked the page up to script line 5, the first submit line, and 1 "
                      "record; nothing was sent\n")
        << 0;
    // Records 2 and 3 would start on the page that the sending opened.
    QTest::newRow("no way back to the form")
        << "/order" << QByteArray("order;text;name;={0}\r\n;submit;x;\r\n") << false
        << QByteArray("Ann;\r\nBob;\r\nCid;\r\n")
        << QByteArray(
               "Script line 4: passes 2 to 3 would start on the page that this submit line leads to, "
               "which a check cannot see; unless that page shows form \"order\" again, only the first "
               "record is sent: end the script with its start address\n"
               "1 finding: checked the page up to script line 4, the first submit line, and 3 records; "
               "nothing was sent\n")
        << 1;
    // Each record's line is counted from the one found before: empty lines between them still count.
    QTest::newRow("records refused among empty lines")
        << "/order" << QByteArray("order;text;name;={0}\r\n;select-one;colour;={1}\r\n;submit;x;\r\n") << true
        << QByteArray("Ann;Red;\r\n\r\nBob;\r\n\r\n\r\nCid;\r\nDan;Blue;\r\n\r\nEve;\r\nFay;Red;\r\n")
        << QByteArray("Data file line 3 would be refused: it has 1 field, the script needs 2\n"
                      "Data file line 6 would be refused: it has 1 field, the script needs 2\n"
                      "Data file line 9 would be refused: it has 1 field, the script needs 2\n"
                      "3 findings: checked the page up to script line 5, the first submit line, and 6 "
                      "records; nothing was sent\n")
        << 1;
    // The page never loads, so nothing is examined: stdout stays empty and the status is 2, apart
    // from the 1 that stands for findings.
    QTest::newRow("start page not loaded") << "/broken" << QByteArray(";text;name;={0}\r\n;submit;x;\r\n")
                                           << true << QByteArray("Ann;\r\n") << QByteArray() << 2;
}

void TestQuillanRunCheck::check()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, lines);
    QFETCH(bool, closes);
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, out);
    QFETCH(int, exitCode);
    const QString data = writeIn(m_dir->path(), "data.txt", records);
    // When `closes` is false the script ends at its submit line, which is what makes the passes
    // after the first one a finding.
    const QByteArray scriptBytes = address(start) + "\r\nuse{data.txt|;}\r\n" + lines +
                                   (closes ? address(start) + "\r\n" : QByteArray());
    const QString script = writeIn(m_dir->path(), "run.qls", scriptBytes);

    const QuillanRunProgram::Ended ended = m_program.run({"--check", script});

    QCOMPARE(ended.out, out);
    QCOMPARE(ended.exitCode, exitCode);
    // Findings go to stdout, so stderr has text only when the check itself could not be made. The
    // cause after the colon is left open.
    if (exitCode == 2)
        QVERIFY2(ended.err.startsWith("The start page could not be loaded: "), ended.err.constData());
    else
        QCOMPARE(ended.err, QByteArray());
    // Nothing sent, nothing changed, nothing logged.
    for (const RecordedRequest& request : m_server.requests())
        QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(readAllOf(data), records);
    QCOMPARE(readAllOf(script), scriptBytes);
    // entryList() sorts by name, so the order is fixed. Any further file that the check left
    // beside the script would show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"data.txt", "run.qls"}));
    // init() does not remove this log, so the check also relies on no earlier test of this class
    // having caused one.
    QVERIFY(!QFile::exists(m_program.errorLogPath()));
}

void TestQuillanRunCheck::scriptThatARunRefuses_data()
{
    // Both rows must fail before the browser asks for anything, which the test confirms by an
    // empty request list.
    QTest::addColumn<QByteArray>("script"); // empty: a named pipe stands where the script should be
    QTest::addColumn<QString>("message");   // %1: the script's path

    QTest::newRow("first line no address")
        << QByteArray("use{data.txt|;}\r\nhttp://x/\r\n") << "The first line of the script must be the URL.";
    QTest::newRow("a pipe") << QByteArray() << "Script file '%1' cannot be run: it is not a regular file";
}

void TestQuillanRunCheck::scriptThatARunRefuses()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    QString path = m_dir->filePath("run.qls");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. The
    // program has to recognise the file type first, or it would hang until finish() gives up.
    if (script.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        path = writeIn(m_dir->path(), "run.qls", script);

    const QuillanRunProgram::Ended ended = m_program.run({"--check", path});

    QCOMPARE(ended.exitCode, 2);
    // The whole of stderr is compared: the one message, with the path filled in where the row has
    // %1, and a line feed.
    QCOMPARE(ended.err, (message.contains("%1") ? message.arg(path) : message).toUtf8() + '\n');
    QCOMPARE(ended.out, QByteArray());
    QVERIFY(m_server.requests().isEmpty());
}

void TestQuillanRunCheck::checkTakesNoRecordsOrDeletion()
{
    // The option stands after --check in one case and before it in the other, so the refusal
    // cannot depend on the order. No "a.qls" exists, so the refusal comes before the script is
    // read.
    for (const QStringList& arguments : {QStringList{"--check", "--records", "2", "a.qls"},
                                         QStringList{"--delete-data", "--check", "a.qls"}}) {
        const QuillanRunProgram::Ended ended = m_program.run(arguments);
        QCOMPARE(ended.exitCode, 64);
        QVERIFY(ended.err.contains("--check sends nothing"));
    }
}

void TestQuillanRunCheck::helpSaysWhatACheckCannotSee()
{
    const QuillanRunProgram::Ended ended = m_program.run({"--help"});
    QCOMPARE(ended.exitCode, 0);
    // simplified() turns line breaks and runs of blanks into single blanks, so the sentence is
    // found however the help wraps it.
    QVERIFY(ended.out.simplified().contains("A check cannot see the pages behind the first submit line."));
}

void TestQuillanRunCheck::hugeAddressLineGivesAShortLine()
{
    // A script whose first line is a 10 MB address: the run cannot open it, and says so in one line.
    const QByteArray huge = "http://" + QByteArray(10 * 1024 * 1024, 'a') + ".example\r\n";
    const QString script = writeIn(m_dir->path(), "huge.qls", huge);

    // An ordinary run without --check, with a short page timeout so that a load that hangs does
    // not hold up the test.
    const QuillanRunProgram::Ended ended = m_program.run({"--page-timeout", "5", script});

    QCOMPARE(ended.exitCode, 2);
    // On failure only the first 200 bytes are shown, since stderr could hold the full 10 MB
    // address if the shortening broke.
    QVERIFY2(ended.err.startsWith("The start page could not be loaded, so nothing was sent: "),
             ended.err.left(200).constData());
    // One line feed and fewer than 1000 bytes: the address must be cut, not wrapped over several
    // lines.
    QCOMPARE(ended.err.count('\n'), 1);
    QVERIFY2(ended.err.size() < 1000, QByteArray::number(ended.err.size()).constData());
    // The beginning of the address has to survive the cut, so that the reader can still tell which
    // one is meant.
    QVERIFY(ended.err.contains("http://aaaa"));
}

// No display is needed in this process, as the pages are opened by the child; the event loop is
// there to serve them.
QTEST_GUILESS_MAIN(TestQuillanRunCheck)
#include "tst_QuillanRunCheck.moc"
