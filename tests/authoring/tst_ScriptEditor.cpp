// The script editor's operations on the script list; the real engine offscreen where an entry opens an
// address or a list field offers its options.

#include "authoring/LinkList.h"
#include "authoring/ScriptEditor.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/BrowserSession.h"
#include "support/ManualClock.h"
#include "support/TestHttpServer.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

namespace {

// The options hold an entity and surplus blanks on purpose: optionPicks() expects the text as the
// browser shows it, "A & B" and "two words". The form can be reached by its name f and by its
// number 0.
const QByteArray ListsPage = R"(<!DOCTYPE html><form name="f">
<select name="s"><option>A &amp; B</option><option> two  words </option></select>
<select name="m" multiple><option>x</option><option>y</option><option>z</option></select>
<input name="t"></form>)";

} // namespace

// Every test gets a new editor on one shared session. Picks go through a ListBox as in the window:
// the editor reads the selected entry, and the result is compared in its script list. Only opening
// an entry and reading options need the real page.
class TestScriptEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void fieldPicks_data();
    void fieldPicks();
    void pickThatCannotCarryItsColumnAddsNothing();
    void clearKeepsTheCountResetRestartsIt();
    void linkPicks();
    void addAppendsTheLineAsItStands();
    void setValue_data();
    void setValue();
    void openEntry_data();
    void openEntry();
    void moves_data();
    void moves();
    void removeTakesTheSelectedEntry();
    void optionPicks_data();
    void optionPicks();

private:
    void pick(const QString& entry);

    TestHttpServer m_server;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<BrowserSession> m_session;
    std::unique_ptr<ScriptEditor> m_editor;
    ListBox m_fields;
};

void TestScriptEditor::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    m_server.setPage("/lists", ListsPage);
    m_server.setPage("/other", "<!DOCTYPE html><p>other</p>");
    m_session = std::make_unique<BrowserSession>(WebEngineBrowser::createOffscreenPage(),
                                                 RunEnvironment{m_dir.path(), m_dir.path()}, m_clock);
    // Opened once and not again in init(), so /lists is the page that optionPicks() reads from. A
    // test that leaves it has to return to it, as openEntry() does.
    QVERIFY(m_session->openPage(m_server.url("/lists").toString()));
}

void TestScriptEditor::init()
{
    // A new editor starts with Auto Value on and its count at 0, so each row numbers its columns
    // from {0}.
    m_editor = std::make_unique<ScriptEditor>(m_session->browser());
    m_fields.clear();
    // openEntry() expects no request at all for entries that only hold a value, so earlier
    // requests must not be counted.
    m_server.clear();
}

void TestScriptEditor::pick(const QString& entry)
{
    // Replaces the whole list with one entry, which is therefore row 0.
    m_fields.setEntries({entry});
    m_fields.select(0);
    m_editor->pickField(m_fields);
}

void TestScriptEditor::fieldPicks_data()
{
    QTest::addColumn<bool>("autoValue");
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QStringList>("script");

    // Only the exact lower-case type "submit" goes without a column. "Submit" is treated like any
    // other type and gets {3}, so the five picks use four columns.
    const QStringList picked = {";text;a;", ";submit;go;", ";password;b;", "login;hidden;h;", ";Submit;x;"};
    QTest::newRow("auto value") << true << picked
                                << QStringList({";text;a;={0}", ";submit;go;", ";password;b;={1}",
                                                "login;hidden;h;={2}", ";Submit;x;={3}"});
    QTest::newRow("no auto value") << false << picked << picked;
}

void TestScriptEditor::fieldPicks()
{
    QFETCH(bool, autoValue);
    QFETCH(QStringList, picked);
    QFETCH(QStringList, script);

    QVERIFY(m_editor->autoValue()); // on when the window opens
    m_editor->setAutoValue(autoValue);
    for (const QString& entry : picked)
        pick(entry);
    // Nothing selected picks nothing.
    m_fields.clearSelection();
    m_editor->pickField(m_fields);

    QCOMPARE(m_editor->script().entries(), script);
    QCOMPARE(m_editor->autoValueCount(), autoValue ? 4 : 0);
}

// The field name contains "http", the text that setValue() also refuses in a value. A pick that is
// refused must neither add a line nor use up a number, so the next field still gets {0}.
void TestScriptEditor::pickThatCannotCarryItsColumnAddsNothing()
{
    // Its line would not count as a value line, so {0} would take the next field's column.
    pick(";text;http_referer;");
    pick(";text;a;");
    QCOMPARE(m_editor->script().entries(), QStringList({";text;a;={0}"}));
    QCOMPARE(m_editor->autoValueCount(), 1);
}

// clear() empties the list but the numbering goes on: after {0} and {1}, the next pick gets {2}.
// reset() does the reverse, keeping the line already there and starting again at {0}.
void TestScriptEditor::clearKeepsTheCountResetRestartsIt()
{
    pick(";text;a;");
    pick(";text;b;");
    m_editor->clear();
    pick(";text;c;");
    QCOMPARE(m_editor->script().entries(), QStringList({";text;c;={2}"}));
    m_editor->reset();
    pick(";text;d;");
    QCOMPARE(m_editor->script().entries(), QStringList({";text;c;={2}", ";text;d;={0}"}));
}

void TestScriptEditor::linkPicks()
{
    LinkList links;
    links.model().setLinks({"http://a/", "http://b/", "http://c/", "http://d/"});
    // Nothing is selected yet, so this pick adds nothing. The two later ones write the row number
    // of the link, not its address: row 3 becomes ";href;3;".
    m_editor->pickLink(links);
    links.select(3);
    m_editor->pickLink(links);
    links.select(0);
    m_editor->pickLink(links);
    QCOMPARE(m_editor->script().entries(), QStringList({";href;3;", ";href;0;"}));
}

void TestScriptEditor::addAppendsTheLineAsItStands()
{
    m_editor->add(" http://x/ ");
    // A null string is added as an empty entry rather than skipped. Nor are the blanks around the
    // first line removed.
    m_editor->add(QString());
    QCOMPARE(m_editor->script().entries(), QStringList({" http://x/ ", ""}));
}

void TestScriptEditor::setValue_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");

    QTest::newRow("replaces the value") << ";text;a;={0}"
                                        << "abc"
                                        << ";text;a;=abc";
    QTest::newRow("adds a value") << ";text;a;"
                                  << "abc"
                                  << ";text;a;=abc";
    // Everything from the first "=" on is replaced, even where it stands in the form part:
    // "a=b;text;c;=d=e" is cut to "a" and becomes "a=v".
    QTest::newRow("from the first =") << "a=b;text;c;=d=e"
                                      << "v"
                                      << "a=v";
    // An empty value still leaves the "=" in place, so the entry differs from one that has no
    // value.
    QTest::newRow("empty value") << ";text;a;=x"
                                 << ""
                                 << ";text;a;=";
    QTest::newRow("; in the value") << ";text;a;"
                                    << "x;y"
                                    << ";text;a;=x;y";
    // Values that would read back otherwise leave the entry as it was.
    QTest::newRow("= in the value") << ";text;a;=x"
                                    << "b={0}"
                                    << ";text;a;=x";
    QTest::newRow("address in the value") << ";text;a;"
                                          << "see http://x/"
                                          << ";text;a;";
    // The check ignores case and does not need a full address; the bare word is enough to refuse
    // the value.
    QTest::newRow("HTTP in the value") << ";text;a;"
                                       << "HTTP"
                                       << ";text;a;";
    // An entry is one line of the script file. With a line break inside, it would come back from
    // the file as two entries.
    QTest::newRow("line break in the value") << ";textarea;a;"
                                             << "two\r\nlines"
                                             << ";textarea;a;";
    // An address line is left alone although it contains "=". Treated like a field line, it would
    // be cut at the "=" and end in "x=abc".
    QTest::newRow("address line") << "http://host/p?x=1"
                                  << "abc"
                                  << "http://host/p?x=1";
    QTest::newRow("https address line") << "https://host/p"
                                        << "abc"
                                        << "https://host/p";
}

void TestScriptEditor::setValue()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QFETCH(QString, result);

    ListBox& script = m_editor->script();
    // The entry in front shows that only the selected one is changed.
    script.setEntries({"first", entry});
    m_editor->setValue(value); // nothing selected
    QCOMPARE(script.entries(), QStringList({"first", entry}));
    script.select(1);
    m_editor->setValue(value);
    QCOMPARE(script.entries(), QStringList({"first", result}));
    // The entry stays selected after the change, so a further value can be set without selecting
    // it again.
    QCOMPARE(script.selected(), 1);
}

void TestScriptEditor::openEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("opens");

    QTest::newRow("value") << ";text;a;=abc" << true << "abc" << false;
    // The value read ends at the second "=", so "=x=y" gives "x". setValue(), in contrast,
    // replaces everything after the first one.
    QTest::newRow("value up to the next =") << ";text;a;=x=y" << true << "x" << false;
    QTest::newRow("no value") << ";text;a;" << false << "" << false;
    // openEntry() replaces OTHER and SECURE with real addresses, since their ports are known only
    // at run time.
    QTest::newRow("address") << "OTHER" << false << "" << true;
    // Opening and reading a value do not exclude each other: this address is opened and still
    // returns "v", the text after its "=".
    QTest::newRow("address with =") << "OTHER?k=v" << true << "v" << true;
    QTest::newRow("https address") << "SECURE" << false << "" << true;
}

void TestScriptEditor::openEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, hasValue);
    QFETCH(QString, value);
    QFETCH(bool, opens);

    entry.replace("OTHER", m_server.url("/other").toString());
    // Nothing listens there: the page fails to load, which completes a document all the same.
    entry.replace("SECURE", QStringLiteral("https://127.0.0.1:%1/other").arg(TestHttpServer::closedPort()));
    m_editor->script().setEntries({entry});
    QVERIFY(!m_editor->openEntry()); // nothing selected
    m_editor->script().select(0);
    // Set up before the entry is opened, so that a document completed quickly is not missed.
    QSignalSpy completed(&m_session->browser(), &Browser::documentComplete);

    const std::optional<QString> opened = m_editor->openEntry();

    QCOMPARE(opened.has_value(), hasValue);
    QCOMPARE(opened.value_or(QString()), value);
    if (opens) {
        // openEntry() only starts the loading, so the address can be compared only after the
        // document is complete.
        QVERIFY(completed.wait());
        QCOMPARE(m_session->browser().locationUrl(), entry);
        QVERIFY(!m_session->waiter().pageLoading()); // no wait of its own
        // Back to the page of the lists for the other tests.
        QVERIFY(m_session->browser().navigate(m_server.url("/lists").toString()));
        // wait() needs a new signal during the call. The one already recorded for the first
        // document does not satisfy it, so this really waits for /lists.
        QVERIFY(completed.wait());
    } else {
        // Nothing was requested from the server since init(), so reading a value opened no page.
        QCOMPARE(m_server.requests().size(), 0);
    }
}

void TestScriptEditor::moves_data()
{
    QTest::addColumn<int>("selected");
    // A negative "from" stands for the selected entry.
    QTest::addColumn<int>("from"); // MoveListboxItem's arguments
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selectedAfter");

    const QStringList unchanged = {"a", "b", "c"};
    QTest::newRow("first up") << 0 << -1 << -1 << unchanged << 0;
    // The target 3 is one past the last index, so nothing moves and the selection stays at 2.
    QTest::newRow("last down") << 2 << -1 << 3 << unchanged << 2;
    QTest::newRow("second down") << 1 << -1 << 2 << QStringList({"a", "c", "b"}) << 2;
    QTest::newRow("second up") << 1 << -1 << 0 << QStringList({"b", "a", "c"}) << 0;
    QTest::newRow("nothing selected, up") << -1 << -1 << -2 << unchanged << -1;
    // The target 0 is a valid index, but without a selection there is no entry to move.
    QTest::newRow("nothing selected, down") << -1 << -1 << 0 << unchanged << -1;
    // "a" is taken out first, which leaves b and c, and is then put in at index 2. The selection
    // follows the moved entry to 2, although row 1 was selected before.
    QTest::newRow("from a given entry") << 1 << 0 << 2 << QStringList({"b", "c", "a"}) << 2;
    QTest::newRow("from beyond the end") << 1 << 3 << 0 << unchanged << 1;
}

void TestScriptEditor::moves()
{
    QFETCH(int, selected);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, entries);
    QFETCH(int, selectedAfter);

    ListBox& script = m_editor->script();
    script.setEntries({"a", "b", "c"});
    script.select(selected);
    ScriptEditor::MoveListboxItem(script, from, to);
    QCOMPARE(script.entries(), entries);
    QCOMPARE(script.selected(), selectedAfter);

    // The buttons move the selected entry by one.
    script.setEntries({"a", "b", "c"});
    script.select(selected);
    // The target tells which button the row stands for. With 1 selected, 0 means up and 2 means
    // down. Without a selection, -1 - 1 gives -2, so that row goes up and the one with target 0
    // goes down. Rows with a "from" of their own have no button and end here.
    if (from < 0 && to == selected - 1)
        m_editor->moveSelectedUp();
    else if (from < 0)
        m_editor->moveSelectedDown();
    else
        return;
    QCOMPARE(script.entries(), entries);
    QCOMPARE(script.selected(), selectedAfter);
}

void TestScriptEditor::removeTakesTheSelectedEntry()
{
    ListBox& script = m_editor->script();
    script.setEntries({"a", "b", "c"});
    // Nothing is selected yet, so all three entries must remain.
    m_editor->removeSelected();
    QCOMPARE(script.count(), 3);
    script.select(1);
    m_editor->removeSelected();
    QCOMPARE(script.entries(), QStringList({"a", "c"}));
    // After the removal nothing is selected, so removing once more does not take the entry that
    // moved up.
    QCOMPARE(script.selected(), -1);
}

void TestScriptEditor::optionPicks_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("options"); // empty: no menu
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("line");

    // A single-choice list is written by the text of the option, a multiple-choice list by its
    // position counted from 0: "z" of x, y, z becomes "=2".
    QTest::newRow("single choice: the text")
        << "f;select-one;s;" << QStringList({"A & B", "two words"}) << 1 << "f;select-one;s;=two words";
    // Number 0 finds the same form as the name f, and the line keeps the number it was picked
    // with.
    QTest::newRow("by number") << "0;select-one;s;" << QStringList({"A & B", "two words"}) << 0
                               << "0;select-one;s;=A & B";
    QTest::newRow("multiple choice: the position")
        << ";select-multiple;m;" << QStringList({"x", "y", "z"}) << 2 << ";select-multiple;m;=2";
    QTest::newRow("text field") << ";text;t;" << QStringList() << 0 << "";
    QTest::newRow("no such list") << ";select-one;nosuch;" << QStringList() << 0 << "";
}

void TestScriptEditor::optionPicks()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, options);
    QFETCH(int, chosen);
    QFETCH(QString, line);

    const std::optional<QStringList> offered = m_editor->optionsOf(entry);
    QCOMPARE(offered.value_or(QStringList()), options);
    // Without options there is no menu to choose from, so "chosen" and "line" are not used by
    // those rows.
    if (!offered)
        return;
    m_editor->pickOption(entry, chosen, offered->at(chosen));
    QCOMPARE(m_editor->script().entries(), QStringList({line}));
    // An option is written as a fixed value and takes no column, although Auto Value is on in this
    // new editor.
    QCOMPARE(m_editor->autoValueCount(), 0);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    // The pages stay offscreen and no widget is used, so a QGuiApplication is enough.
    QGuiApplication app(argc, argv);
    TestScriptEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScriptEditor.moc"
