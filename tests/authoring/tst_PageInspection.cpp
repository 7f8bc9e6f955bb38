// Page inspection on the real engine, offscreen, against the tests' own HTTP server.

#include "authoring/PageInspection.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "support/ManualClock.h"
#include "support/RunToEnd.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

// Two forms, the first unnamed; the second holds a control named "elements", which must not hide the
// form's list of controls.
const QByteArray TwoForms = R"(<!DOCTYPE html><title>Two forms</title>
<form action="/first" method="post"><input type="text" name="q"><input type="password" name="pw">
<input type="submit" name="go"></form>
<form name="login" action="/second" method="post"><input type="text" name="user">
<select name="lang"><option>A</option></select><input name="elements"><button>Send</button></form>
<a href="/one">one</a> <a href="two?x=1">two</a> <a href="http://example.invalid/three">three</a>)";

// A form named as a number names another form in a script: the runner reads "2" as the third form.
const QByteArray NumberNames = R"(<!DOCTYPE html><form name="2"><input name="a"></form>
<form name="x;y"><input name="b"></form><form name="third"><input name="c"></form>)";

const QByteArray NoForms = R"(<!DOCTYPE html><title>Nothing</title><p>No forms, no links.</p>)";

// Reads one column from top to bottom as display text, so that a test can compare a whole column
// with a single QStringList. A model without rows gives an empty list.
QStringList column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

} // namespace

// The tests share one server, one session and one inspection, and init() reopens /forms before
// each of them. A test may therefore leave the session on another page, but it has to expect the
// lists of TwoForms when it starts.
class TestPageInspection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void completedDocumentIsListedBeforeTheWaitReturns();
    void picks_data();
    void picks();
    void formsThatAScriptCannotNameListNothing_data();
    void formsThatAScriptCannotNameListNothing();
    void pageWithoutFormsEmptiesTheLists();
    void listsKeepTheirContentWhileAScriptRuns();
    void typedAddressOpensThePage();

private:
    /// Opens the page and waits for it as the runner and the generator do.
    bool open(const QString& path);
    QString url(const QString& path) const { return m_server.url(path).toString(); }

    // Members are destroyed from the last to the first. The inspection goes before the session it
    // was built on, and the session before the clock and the folder it was given, so keep this
    // order.
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<BrowserSession> m_session;
    std::unique_ptr<PageInspection> m_inspection;
};

void TestPageInspection::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    m_server.setPage("/forms", TwoForms);
    m_server.setPage("/none", NoForms);
    m_server.setPage("/numbers", NumberNames);
    // The session has to exist first because the inspection is built on a reference to it. Both
    // last for the whole run, so the engine page is set up only once.
    m_session = std::make_unique<BrowserSession>(WebEngineBrowser::createOffscreenPage(),
                                                 RunEnvironment{m_dir.path(), m_dir.path()}, m_clock);
    m_inspection = std::make_unique<PageInspection>(*m_session);
}

void TestPageInspection::init()
{
    // Qt Test calls init() before every data row as well, so a form picked by one row of picks()
    // is followed by a fresh opening before the next row.
    QVERIFY(open("/forms"));
}

bool TestPageInspection::open(const QString& path)
{
    return m_session->openPage(url(path));
}

void TestPageInspection::completedDocumentIsListedBeforeTheWaitReturns()
{
    // Created after init() has opened /forms, so it counts only the two openings below: /none,
    // then /forms.
    QSignalSpy addresses(m_inspection.get(), &PageInspection::addressChanged);
    // Leaves /forms first. Otherwise the lists compared below could simply be those still there
    // from init().
    QVERIFY(open("/none"));
    QVERIFY(open("/forms"));

    // No polling: the lists were rebuilt inside the wait.
    QCOMPARE(m_inspection->forms().entries(), QStringList({"", "login"}));
    QCOMPARE(m_inspection->forms().selected(), -1);
    // No form is selected, yet the fields of the first form are listed. Its name is empty, so each
    // line begins with the separator.
    QCOMPARE(m_inspection->fields().entries(), QStringList({";text;q;", ";password;pw;", ";submit;go;"}));
    const QAbstractItemModel& links = m_inspection->links().model();
    // Addresses are listed absolute. "two?x=1" is resolved against /forms, where it replaces the
    // last path segment and becomes /two?x=1.
    QCOMPARE(column(links, LinkListModel::LinkColumn),
             QStringList({url("/one"), url("/two?x=1"), "http://example.invalid/three"}));
    QCOMPARE(column(links, LinkListModel::NrColumn), QStringList({";href;0", ";href;1", ";href;2"}));
    QCOMPARE(links.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Link"));
    QCOMPARE(links.headerData(1, Qt::Horizontal).toString(), QStringLiteral("nr"));
    QCOMPARE(m_inspection->address(), url("/forms"));
    QCOMPARE(addresses.size(), 2);
    QCOMPARE(addresses.last().first().toString(), url("/forms"));
}

void TestPageInspection::picks_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("key"); // a forms-list entry, or the text typed as form number
    QTest::addColumn<QStringList>("fields");

    // The types are those the DOM reports, not the attributes in the markup: a select without
    // "multiple" is select-one, an input without a type is text, a button without a type is
    // submit. The button has no name, so its last part stays empty.
    const QStringList login = {"login;text;user;", "login;select-one;lang;", "login;text;elements;",
                               "login;submit;;"};
    QTest::newRow("named form") << true << "login" << login;
    // Picking the unnamed entry lists nothing, unlike the state after loading, where nothing is
    // selected and the first form's fields are shown.
    QTest::newRow("unnamed entry") << true << "" << QStringList();
    QTest::newRow("number 1") << false << "1"
                              << QStringList({"1;text;user;", "1;select-one;lang;", "1;text;elements;",
                                              "1;submit;;"});
    // Forms count from 0, and the line begins with the number as typed rather than the form's
    // name. With two forms, 0 and 1 name a form and 2 is the first number beyond them.
    QTest::newRow("number 0") << false << "0" << QStringList({"0;text;q;", "0;password;pw;", "0;submit;go;"});
    QTest::newRow("number beyond the last form") << false << "2" << QStringList();
    QTest::newRow("name typed as number") << false << "login" << login;
    QTest::newRow("text naming no form") << false << "abc" << QStringList();
    QTest::newRow("nothing typed") << false << "" << QStringList();
}

void TestPageInspection::picks()
{
    QFETCH(bool, byName);
    QFETCH(QString, key);
    QFETCH(QStringList, fields);

    // The key becomes a row of the forms list: "" is row 0 and "login" is row 1.
    if (byName)
        m_inspection->forms().select(int(m_inspection->forms().entries().indexOf(key)));
    else
        m_inspection->pickFormByNumber(key);

    QCOMPARE(m_inspection->fields().entries(), fields);
    // The links list still shows all links of the page.
    QCOMPARE(m_inspection->links().count(), 3);
}

void TestPageInspection::formsThatAScriptCannotNameListNothing_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("fields");

    // Listing field "a" here would give lines beginning with "2", which a script applies to the
    // third form, the one that holds "c".
    QTest::newRow("named as a number") << true << "2" << QStringList();
    // The semicolon separates the parts of a line, so "x;y" in front would be read as two parts.
    QTest::newRow("; in the name") << true << "x;y" << QStringList();
    QTest::newRow("by name") << true << "third" << QStringList({"third;text;c;"});
    // The blanks do not stop the text from being read as number 2, the third form, but they are
    // kept in the line exactly as typed.
    QTest::newRow("number with blanks, as typed") << false << " 2 " << QStringList({" 2 ;text;c;"});
}

void TestPageInspection::formsThatAScriptCannotNameListNothing()
{
    QFETCH(bool, byName);
    QFETCH(QString, key);
    QFETCH(QStringList, fields);

    QVERIFY(open("/numbers"));
    if (byName)
        m_inspection->pickFormByName(key);
    else
        m_inspection->pickFormByNumber(key);

    QCOMPARE(m_inspection->fields().entries(), fields);
}

void TestPageInspection::pageWithoutFormsEmptiesTheLists()
{
    // init() has just filled the lists with two forms, three fields and three links, so the zeros
    // below show that they were emptied.
    QVERIFY(open("/none"));
    QCOMPARE(m_inspection->forms().count(), 0);
    QCOMPARE(m_inspection->fields().count(), 0);
    QCOMPARE(m_inspection->links().count(), 0);
    QCOMPARE(m_inspection->address(), url("/none"));
}

void TestPageInspection::listsKeepTheirContentWhileAScriptRuns()
{
    // The start page is listed as usual; the page the script opens afterwards only moves the address.
    const QString script = m_dir.filePath("two-pages.qls");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((url("/forms") + "\r\n" + url("/none") + "\r\n").toUtf8());
    file.close();
    // Empties the lists before the run. The two forms found afterwards can then only come from the
    // script's first line, not from init().
    QVERIFY(open("/none"));

    const RunResult result = runToEnd(*m_session, RunRequest{script});

    QCOMPARE(result.outcome, RunOutcome::Completed);
    QCOMPARE(m_session->browser().locationUrl(), url("/none"));
    // The address has followed the run to its second page while the lists still describe /forms,
    // the page it started with.
    QCOMPARE(m_inspection->address(), url("/none"));
    QCOMPARE(m_inspection->forms().entries(), QStringList({"", "login"}));
    QCOMPARE(m_inspection->fields().count(), 3);
    QCOMPARE(m_inspection->links().count(), 3);
}

void TestPageInspection::typedAddressOpensThePage()
{
    QSignalSpy addresses(m_inspection.get(), &PageInspection::addressChanged);
    // The blanks around the address must not reach the page: the address reported below is
    // compared without them.
    m_inspection->navigate(" " + url("/none") + " ");
    // navigate() returns before the address has changed, so the test waits for the signal. The spy
    // was set up before the call and cannot miss it.
    QVERIFY(addresses.wait());
    QCOMPARE(addresses.first().first().toString(), url("/none"));
    QCOMPARE(m_inspection->fields().count(), 0);
    // Loading did not go through a wait: nothing waits afterwards either.
    QVERIFY(!m_session->waiter().pageLoading());
}

int main(int argc, char** argv)
{
    // Qt WebEngine has to be set up before the application object is created, which is why main()
    // is written out here instead of using a Qt Test macro.
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    // Declared after app and so destroyed before it: the session's page has to go while the
    // application still exists.
    TestPageInspection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PageInspection.moc"
