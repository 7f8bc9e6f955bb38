/*
 * Drives a WebEngineBrowser over pages from a local TestHttpServer and judges it largely by the
 * requests that reach that server. One server, page and browser are set up once and shared; init()
 * loads the form page afresh before each test function and data row and then empties the request
 * record. Edits go through actAndWait() with a PageAction, and send() submits a form and returns
 * the request it caused. Loading is asynchronous, so signal spies are created before the action
 * that starts a load and waited on before results are read. Tests about first loads or a deleted
 * page create a browser of their own.
 */
#include "execution/page/ActAndWait.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/run/RunSettings.h"
#include "support/PageEvaluation.h"
#include "support/TestHttpServer.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

using Fields = QList<QPair<QString, QString>>;
// Lets a test data column carry this enum.
Q_DECLARE_METATYPE(PageLoad::End)

namespace {

// The first form carries a listener that writes every "input" and "change" event it sees into the
// hidden field "log", so a submission shows what the page noticed.
const QByteArray FormPage = R"(<!DOCTYPE html><meta charset="utf-8"><title>Form</title>
<form name="first" action="/sent" method="post">
<input type="text" name="text">
<input type="hidden" name="hidden">
<input type="checkbox" name="box" value="yes">
<input type="checkbox" name="ticked" value="yes" checked>
<select name="single"><option value="v0">zero</option><option value="v1">one</option>
<option value="v2">1</option><option value="v3">one</option></select>
<select name="multi" multiple><option>a</option><option>b</option><option>c</option></select>
<input type="radio" name="colour" value="red"><input type="radio" name="colour" value="green">
<input type="radio" name="lonely" value="only">
<input type="file" name="upload">
<fieldset name="group"></fieldset>
<input type="hidden" name="log">
</form>
<form name="second" action="/second" method="get">
<input name="name" value="shadow"><input type="submit" name="submit" value="Go">
</form>
<form action="/third" method="post"><input name="x" value="3"></form>
<a href="/one">one</a> <a href="two?x=1">two</a>
<script>
// Our scripts run in a world of their own, where this does not reach.
HTMLFormElement.prototype.submit = function () {};
var first = document.forms[0];
['input', 'change'].forEach(function (kind) {
  first.addEventListener(kind, function (e) { first.elements.log.value += kind + ':' + e.target.name + ';'; });
});
</script>)";

// What the first form sends when nothing was touched.
const Fields UntouchedFirstForm = {{"text", ""},     {"hidden", ""}, {"ticked", "yes"},
                                   {"single", "v0"}, {"upload", ""}, {"log", ""}};

// A page whose field keeps the page busy for a while after each edit.
const QByteArray BusyPage = R"(<!DOCTYPE html><form>
<input name="slow" oninput="var end = Date.now() + 3000; while (Date.now() < end) {}"></form>)";

// Notes whether the page is visible to its scripts and whether it gets animation frames.
const QByteArray FramesPage = R"(<!DOCTYPE html><script>
window.seen = document.visibilityState;
requestAnimationFrame(function () { window.seen += ' frame'; });
</script>)";

// Turns elements into "type;name" texts, such as "radio;colour", so that a whole list can be
// compared at once. A missing list comes out empty, so tests that care about the difference check
// the optional itself.
QStringList described(const std::optional<QList<PageElement>>& elements)
{
    QStringList texts;
    for (const PageElement& element : elements.value_or(QList<PageElement>()))
        texts.append(element.type + ';' + element.name);
    return texts;
}

} // namespace

class TestWebEngineBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void engineFlags_data();
    void engineFlags();
    void listsInDocumentOrder();
    void operationsAnswerFromAnyHandler_data();
    void operationsAnswerFromAnyHandler();
    void failures_data();
    void failures();
    void valuesArriveExactly_data();
    void valuesArriveExactly();
    void selectOneByTextBeforePosition_data();
    void selectOneByTextBeforePosition();
    void editsRaiseInputAndChange_data();
    void editsRaiseInputAndChange();
    void checkBoxesRadiosAndLists();
    void submit_data();
    void submit();
    void clickLinkNavigates();
    void refusalOnTheFormShownAgain_data();
    void refusalOnTheFormShownAgain();
    void navigate_data();
    void navigate();
    void everyLoadCompletesADocument_data();
    void everyLoadCompletesADocument();
    void loadEnds_data();
    void loadEnds();
    void stoppedLoadEndsAsStopped();
    void pageRequestsOfItsOwn_data();
    void pageRequestsOfItsOwn();
    void offscreenPageCountsAsVisible();
    void pageGoneFailsEverything();
    void unansweredCallFails();

private:
    bool open(const QString& path);
    /// Runs a script of the test's own in the page and returns its value.
    QVariant evaluate(const QString& script, quint32 world = QWebEngineScript::MainWorld);
    /// Sends a form and returns the request it made (empty method when none arrived).
    RecordedRequest send(const FormKey& form, const QByteArray& method, const QString& path);
    // Runs the operation named in a data row and returns whether it succeeded; text and position
    // are passed on only to operations that take them.
    bool apply(const QString& operation, const FormKey& form, const QString& element, const QString& text,
               const QVariant& position);

    TestHttpServer m_server;
    // Declared before the browser that was given its pointer, so that the browser is destroyed
    // first.
    std::unique_ptr<AnsweringPage> m_page;
    std::unique_ptr<WebEngineBrowser> m_browser;
};

void TestWebEngineBrowser::initTestCase()
{
    // Must come first: the addresses used by the tests contain the port chosen here.
    QVERIFY(m_server.listen());
    m_server.setPage("/form", FormPage);
    m_server.setPage("/busy", BusyPage);
    m_server.setPage("/frames", FramesPage);
    m_server.setPage("/two", "<!DOCTYPE html><p>two</p>");
    // Has a page as well as a fault; loadEnds() relies on the fault winning, with status 500.
    m_server.setPage("/broken", "<!DOCTYPE html><p>broken</p>");
    m_server.setFault("/broken", TestHttpServer::Fault::ServerError);
    m_server.setFault("/cut", TestHttpServer::Fault::CutOff);
    m_server.setFault("/loop", TestHttpServer::Fault::EndlessRedirect);
    // A request to this path gets no answer, which keeps a load or a page's own request pending
    // for as long as a test needs.
    m_server.setStalled("/stalled");
    m_server.setPage("/api", "{}", "application/json");
    // Late enough for pageRequestsOfItsOwn() to see the request while it is still unanswered.
    m_server.setDelay("/api", 200);
    m_page = WebEngineBrowser::createOffscreenPage();
    m_browser = std::make_unique<WebEngineBrowser>(m_page.get());
}

void TestWebEngineBrowser::init()
{
    // A fresh document undoes whatever the previous row typed, ticked or chose.
    QVERIFY(open("/form"));
    // Comes after the load, because the request for the form page itself must not count in the
    // tests' totals.
    m_server.clear();
}

bool TestWebEngineBrowser::open(const QString& path)
{
    // Created before navigating, so a completion cannot slip by unnoticed. The result says that a
    // document completed, not that it was the wanted one: failed loads complete a document too.
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    return m_browser->navigate(m_server.url(path).toString()) && completed.wait();
}

QVariant TestWebEngineBrowser::evaluate(const QString& script, quint32 world)
{
    // The main world is the one the page's own scripts run in. Variables kept by scripts in the
    // application world are visible only when that world is passed.
    return evaluateInPage(*m_page, script, world);
}

RecordedRequest TestWebEngineBrowser::send(const FormKey& form, const QByteArray& method, const QString& path)
{
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    // The empty element name asks for the form as such. The new document arrives as the answer to
    // the submission, so by then the server has recorded the request.
    if (!actAndWait(*m_browser, PageAction::submitForm(form, {})) || !completed.wait())
        return {};
    const QList<RecordedRequest> sent = m_server.requestsFor(method, path);
    // Two matching requests also give the empty one, so a form sent twice fails the caller's
    // comparison instead of passing on its first request.
    return sent.size() == 1 ? sent.first() : RecordedRequest();
}

bool TestWebEngineBrowser::apply(const QString& operation, const FormKey& form, const QString& element,
                                 const QString& text, const QVariant& position)
{
    // An invalid QVariant converts to 0 as well, so this number alone cannot tell a missing
    // position from position 0. Of the operations below, selectOne is the one that makes the
    // difference, by asking isValid().
    const int at = position.toInt();
    if (operation == "setValue")
        return actAndWait(*m_browser, PageAction::setValue(form, element, text));
    if (operation == "setChecked")
        return actAndWait(*m_browser, PageAction::setChecked(form, element, true));
    if (operation == "selectOne")
        return actAndWait(*m_browser,
                          PageAction::selectOne(form, element, text,
                                                position.isValid() ? std::optional<int>(at) : std::nullopt));
    if (operation == "setSelectedIndex")
        return actAndWait(*m_browser, PageAction::setSelectedIndex(form, element, at));
    if (operation == "selectMultiple")
        return actAndWait(*m_browser, PageAction::selectMultiple(form, element, at));
    if (operation == "clickRadio")
        return actAndWait(*m_browser, PageAction::clickRadio(form, element, at));
    if (operation == "submitForm")
        return actAndWait(*m_browser, PageAction::submitForm(form, element));
    if (operation == "clickLink")
        return actAndWait(*m_browser, PageAction::clickLink(at));
    // Ends the program instead of returning false. failures() expects false, so a misspelt
    // operation name in its data would otherwise count as a pass.
    qFatal("unknown operation");
}

void TestWebEngineBrowser::engineFlags_data()
{
    QTest::addColumn<QByteArray>("callers");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("a clean start") << QByteArray()
                                   << QByteArray("--disable-ipc-flooding-protection "
                                                 "--disable-features=BackForwardCache");
    // The blanks around the caller's flags disappear, and the program's own flags follow them.
    QTest::newRow("the caller's own flag") << QByteArray(" --callers-own ")
                                           << QByteArray("--callers-own --disable-ipc-flooding-protection "
                                                         "--disable-features=BackForwardCache");
    // Chromium keeps one value per switch, so a second feature list would displace the caller's.
    // The missing feature is therefore added to the existing list, which stays in its place.
    QTest::newRow("the caller's own features switched off: one list")
        << QByteArray("--disable-features=Own --disable-ipc-flooding-protection")
        << QByteArray("--disable-features=Own,BackForwardCache --disable-ipc-flooding-protection");
    // The feature is already in the list and is not added twice, wherever it stands; just the
    // other flag is appended.
    QTest::newRow("already switched off") << QByteArray("--disable-features=BackForwardCache,Own")
                                          << QByteArray("--disable-features=BackForwardCache,Own "
                                                        "--disable-ipc-flooding-protection");
}

void TestWebEngineBrowser::engineFlags()
{
    // What the programs set, on top of a caller's own flags, without doubling any.
    QFETCH(QByteArray, callers);
    QFETCH(QByteArray, expected);
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A failing QCOMPARE returns early, and the guard restores the variable on that path too. The
    // environment belongs to the whole process, so a changed value would otherwise stay for later
    // code.
    const auto restore = qScopeGuard([&before] { qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before); });
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", callers);
    EngineSetup::prepare();
    // The second call must find its own flags in place and change nothing.
    EngineSetup::prepare();
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
}

void TestWebEngineBrowser::listsInDocumentOrder()
{
    // The second form holds a control named "name", which must not stand in for the form's name.
    QCOMPARE(m_browser->formNames(), QStringList({"first", "second", ""}));
    QCOMPARE(described(m_browser->formElements(FormKey::named("second"))),
             QStringList({"text;name", "submit;submit"}));
    // Radio buttons of one group are listed one by one under the same name, and the fieldset is
    // listed although it holds no value.
    QCOMPARE(described(m_browser->formElements(FormKey::atPosition(0))),
             QStringList({"text;text", "hidden;hidden", "checkbox;box", "checkbox;ticked",
                          "select-one;single", "select-multiple;multi", "radio;colour", "radio;colour",
                          "radio;lonely", "file;upload", "fieldset;group", "hidden;log"}));
    // Three forms take positions 0 to 2. One past them gives no list at all, which differs from
    // the empty list of a form without elements.
    QVERIFY(!m_browser->formElements(FormKey::atPosition(3)));
    // The second link is written as "two?x=1" in the page; it is listed as the full address,
    // resolved against the page's own.
    QCOMPARE(m_browser->links(),
             QStringList({m_server.url("/one").toString(), m_server.url("/two?x=1").toString()}));
    // Equal texts are kept, so the index in this list is the option's position.
    QCOMPARE(m_browser->optionTexts(FormKey::named("first"), "single"),
             QStringList({"zero", "one", "1", "one"}));
    // A text field has no options, which is reported as no answer and not as an empty list.
    QVERIFY(!m_browser->optionTexts(FormKey::atPosition(0), "text"));

    // All three lists in one answer, the same as one by one.
    const PageInventory inventory = m_browser->inspectPage();
    QCOMPARE(inventory.formNames, m_browser->formNames());
    // The inventory carries the elements of the form at position 0 alone.
    QCOMPARE(described(inventory.firstFormElements),
             described(m_browser->formElements(FormKey::atPosition(0))));
    QCOMPARE(inventory.links, m_browser->links());
}

void TestWebEngineBrowser::operationsAnswerFromAnyHandler_data()
{
    // Both run inside a posted event, whose nested loops the event dispatcher hands no posted events.
    QTest::addColumn<bool>("queued");
    QTest::newRow("handler of a completed document") << false; // where page inspection reads the page
    QTest::newRow("call queued when the load finished") << true;
}

void TestWebEngineBrowser::operationsAnswerFromAnyHandler()
{
    QFETCH(bool, queued);
    // A page of its own, on its first load.
    auto page = WebEngineBrowser::createOffscreenPage();
    // Built on a page that has loaded nothing yet, unlike the shared browser, which init() has
    // already taken through a load.
    WebEngineBrowser browser(page.get());
    std::optional<QStringList> names;
    // The call returns its answer directly, so it has to wait for the page while still inside the
    // handler that made it.
    const auto read = [&] { names = browser.formNames(); };
    // In this case loadFinished merely posts the read, which then runs as a posted event of its
    // own. In the other case the read runs directly in the handler of documentComplete.
    if (queued)
        connect(page.get(), &QWebEnginePage::loadFinished, this,
                [&] { QMetaObject::invokeMethod(this, read, Qt::QueuedConnection); });
    else
        connect(&browser, &Browser::documentComplete, this, read);
    QVERIFY(browser.navigate(m_server.url("/form").toString()));
    // Stays empty if the read never ran or got no answer, so a blocked call shows up here as a
    // timeout.
    QTRY_VERIFY(names.has_value());
    QCOMPARE(names, QStringList({"first", "second", ""}));
}

void TestWebEngineBrowser::failures_data()
{
    QTest::addColumn<QString>("operation");
    // A number such as "0" picks the form by its position, other text such as "first" by its name;
    // FormKey::fromText() makes the choice.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("position");

    // An invalid QVariant stands for "no position given".
    const QVariant none;
    QTest::newRow("form position out of range") << "setValue"
                                                << "3"
                                                << "text"
                                                << "a" << none;
    QTest::newRow("negative form position") << "setValue"
                                            << "-1"
                                            << "text"
                                            << "a" << none;
    QTest::newRow("no form of that name") << "setValue"
                                          << "nosuch"
                                          << "text"
                                          << "a" << none;
    QTest::newRow("no such element") << "setValue"
                                     << "0"
                                     << "nosuch"
                                     << "a" << none;
    // The fieldset is found by its name like a control, but it has no value to set.
    QTest::newRow("element without value") << "setValue"
                                           << "first"
                                           << "group"
                                           << "a" << none;
    // Browsers let a script set a file field to nothing but the empty text.
    QTest::newRow("file field refuses text") << "setValue"
                                             << "0"
                                             << "upload"
                                             << "C:\\a.txt" << none;
    QTest::newRow("tick a text field") << "setChecked"
                                       << "0"
                                       << "text"
                                       << "" << none;
    QTest::newRow("tick a missing box") << "setChecked"
                                        << "0"
                                        << "nosuch"
                                        << "" << none;
    // The options read zero, one, 1 and one, so "two" matches none of them and no position is
    // there to fall back on.
    QTest::newRow("no text matches, no position") << "selectOne"
                                                  << "0"
                                                  << "single"
                                                  << "two" << none;
    QTest::newRow("text differs in case") << "selectOne"
                                          << "0"
                                          << "single"
                                          << "ONE" << none;
    // The unmatched text forces the fallback to the position. Four options take positions 0 to 3,
    // so 4 is the first one outside.
    QTest::newRow("position past the end") << "selectOne"
                                           << "0"
                                           << "single"
                                           << "two" << QVariant(4);
    QTest::newRow("negative position") << "selectOne"
                                       << "0"
                                       << "single"
                                       << "two" << QVariant(-1);
    // Position 0 would be valid in a list; the step fails because the element is none.
    QTest::newRow("choose in a text field") << "selectOne"
                                            << "0"
                                            << "text"
                                            << "zero" << QVariant(0);
    QTest::newRow("index past the end") << "setSelectedIndex"
                                        << "0"
                                        << "single"
                                        << "" << QVariant(4);
    QTest::newRow("negative index") << "setSelectedIndex"
                                    << "0"
                                    << "single"
                                    << "" << QVariant(-1);
    QTest::newRow("index in a text field") << "setSelectedIndex"
                                           << "0"
                                           << "text"
                                           << "" << QVariant(0);
    // This list has three options, so 2 is the last valid position.
    QTest::newRow("multiple past the end") << "selectMultiple"
                                           << "0"
                                           << "multi"
                                           << "" << QVariant(3);
    QTest::newRow("multiple negative") << "selectMultiple"
                                       << "0"
                                       << "multi"
                                       << "" << QVariant(-1);
    // The group has two buttons, at positions 0 and 1.
    QTest::newRow("radio past the group") << "clickRadio"
                                          << "0"
                                          << "colour"
                                          << "" << QVariant(2);
    QTest::newRow("radio negative") << "clickRadio"
                                    << "0"
                                    << "colour"
                                    << "" << QVariant(-1);
    // For a name that occurs once the DOM hands out the control itself instead of a list. Position
    // 0 must work on it, as checkBoxesRadiosAndLists() shows, and position 1 must not.
    QTest::newRow("lone radio, position 1") << "clickRadio"
                                            << "0"
                                            << "lonely"
                                            << "" << QVariant(1);
    QTest::newRow("radio group missing") << "clickRadio"
                                         << "first"
                                         << "nosuch"
                                         << "" << QVariant(0);
    QTest::newRow("submit missing form") << "submitForm"
                                         << "3"
                                         << ""
                                         << "" << none;
    QTest::newRow("submit unknown name") << "submitForm"
                                         << "nosuch"
                                         << ""
                                         << "" << none;
    // The page has two links, at positions 0 and 1. The form and element columns stay empty, as
    // clickLink takes neither.
    QTest::newRow("link past the end") << "clickLink"
                                       << ""
                                       << ""
                                       << "" << QVariant(2);
    QTest::newRow("negative link") << "clickLink"
                                   << ""
                                   << ""
                                   << "" << QVariant(-1);
}

void TestWebEngineBrowser::failures()
{
    QFETCH(QString, operation);
    QFETCH(QString, form);
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(QVariant, position);

    QVERIFY(!apply(operation, FormKey::fromText(form), element, text, position));
    // A failed step changes nothing: the first form still sends what it held, and nothing else was sent.
    const RecordedRequest sent = send(FormKey::atPosition(0), "POST", "/sent");
    // The comparison includes the empty "log" field, so it also shows that the failed step raised
    // no input or change event.
    QCOMPARE(sent.fields, UntouchedFirstForm);
    // The one request is the submission made by send() just above; a form or link set off by the
    // failed step would add another.
    QCOMPARE(m_server.requests().size(), 1);
}

void TestWebEngineBrowser::valuesArriveExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // For values that must arrive exactly as they were set, so input and expectation are the same
    // text.
    const auto row = [](const char* name, const QString& value) { QTest::newRow(name) << value << value; };
    row("plain", "plain");
    row("empty", "");
    row("quotes", R"(He said "hi" and 'bye')");
    row("backslashes", R"(C:\new\x41\u0041\)");
    // Would end a script element early if the value were placed in markup as it is.
    row("script end", "</script><script>alert(1)</script>");
    row("template", "${x} `y`");
    // Plus, ampersand, equals and percent have a meaning of their own in a form body, so they
    // arrive intact only if they were encoded on the way out.
    row("url characters", "a+b&c=d%41?#");
    row("blanks around", "  padded  ");
    row("non-ASCII", QStringLiteral("Grüße, Ελληνικά, 日本語"));
    // These characters lie outside the 16-bit range and take two QChars each; the thumb is
    // followed by a separate skin tone character.
    row("emoji", QStringLiteral("😀👍🏽"));
    // Older JavaScript treats U+2028 and U+2029 as line ends, which may not stand inside a quoted
    // string.
    row("line and paragraph separators", QStringLiteral("a\u2028b\u2029c"));
    // Sending a form turns every line break into CR LF, as browsers do.
    QTest::newRow("newlines") << "one\ntwo\r\nthree"
                              << "one\r\ntwo\r\nthree";
}

void TestWebEngineBrowser::valuesArriveExactly()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // A hidden field takes the value as it is, whereas a single-line text field would drop the
    // line breaks of the last row.
    QVERIFY(actAndWait(*m_browser, PageAction::setValue(FormKey::named("first"), "hidden", value)));
    QCOMPARE(send(FormKey::named("first"), "POST", "/sent").value("hidden"), expected);
}

void TestWebEngineBrowser::selectOneByTextBeforePosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("position");
    QTest::addColumn<QString>("expected");

    // Text "1" belongs to v2, while position 1 would be v1. The result shows that the text is
    // compared as text and not read as a number.
    QTest::newRow("text equals another option's position") << "1" << QVariant(1) << "v2";
    // "one" stands at positions 1 and 3, and the later one is chosen.
    QTest::newRow("last of equal texts") << "one" << QVariant() << "v3";
    // No option reads "two", so position 1 decides and gives v1.
    QTest::newRow("no text matches: position") << "two" << QVariant(1) << "v1";
    // Text and position both fit but disagree; the text wins with v0 over v3.
    QTest::newRow("text before position") << "zero" << QVariant(3) << "v0";
}

void TestWebEngineBrowser::selectOneByTextBeforePosition()
{
    QFETCH(QString, text);
    QFETCH(QVariant, position);
    QFETCH(QString, expected);

    QVERIFY(apply("selectOne", FormKey::atPosition(0), "single", text, position));
    QCOMPARE(send(FormKey::atPosition(0), "POST", "/sent").value("single"), expected);
}

void TestWebEngineBrowser::editsRaiseInputAndChange_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("element");
    // The expected content of the page's hidden "log" field: input first, then change, once each.
    // The page listens on the form, so the events also have to bubble up from the control.
    QTest::addColumn<QString>("log");

    QTest::newRow("value") << "setValue"
                           << "text"
                           << "input:text;change:text;";
    QTest::newRow("check box") << "setChecked"
                               << "box"
                               << "input:box;change:box;";
    QTest::newRow("select one") << "selectOne"
                                << "single"
                                << "input:single;change:single;";
    QTest::newRow("select multiple") << "selectMultiple"
                                     << "multi"
                                     << "input:multi;change:multi;";
    QTest::newRow("selected index") << "setSelectedIndex"
                                    << "single"
                                    << "input:single;change:single;";
}

void TestWebEngineBrowser::editsRaiseInputAndChange()
{
    QFETCH(QString, operation);
    QFETCH(QString, element);
    QFETCH(QString, log);

    // One set of arguments serves all rows, and each operation uses what it needs. Index 0 is
    // already selected in "single", so the last row shows that the events are raised even when the
    // choice stays the same.
    QVERIFY(apply(operation, FormKey::atPosition(0), element, "one", QVariant(0)));
    // The log travels as an ordinary field of the submission, so no script has to be run to read
    // it.
    QCOMPARE(send(FormKey::atPosition(0), "POST", "/sent").value("log"), log);
}

void TestWebEngineBrowser::checkBoxesRadiosAndLists()
{
    const FormKey form = FormKey::atPosition(0);
    QVERIFY(actAndWait(*m_browser, PageAction::setChecked(form, "box", true)));
    // This box starts out ticked, which makes it the one that can show a tick being removed.
    QVERIFY(actAndWait(*m_browser, PageAction::setChecked(form, "ticked", false)));
    // Counts within the group of that name, so position 1 is the green button.
    QVERIFY(actAndWait(*m_browser, PageAction::clickRadio(form, "colour", 1)));
    QVERIFY(actAndWait(*m_browser, PageAction::clickRadio(form, "lonely", 0)));
    QVERIFY(actAndWait(*m_browser, PageAction::selectMultiple(form, "multi", 0)));
    // The second choice must add to the first and not replace it; both "a" and "c" are expected in
    // the request.
    QVERIFY(actAndWait(*m_browser, PageAction::selectMultiple(form, "multi", 2)));
    // By position alone, although the text of another option equals it.
    QVERIFY(actAndWait(*m_browser, PageAction::setSelectedIndex(form, "single", 1)));

    const RecordedRequest sent = send(form, "POST", "/sent");
    QCOMPARE(sent.value("single"), "v1");
    QCOMPARE(sent.value("box"), "yes");
    // A browser leaves an unticked box out of the request. The null string says that the name was
    // missing, where an empty one could mean an empty value.
    QVERIFY(sent.value("ticked").isNull());
    // Asks for all values of the name, so a second button sent along with the green one would be
    // noticed.
    QCOMPARE(sent.values("colour"), QStringList({"green"}));
    QCOMPARE(sent.value("lonely"), "only");
    QCOMPARE(sent.values("multi"), QStringList({"a", "c"}));
}

void TestWebEngineBrowser::submit_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fields>("fields");

    // A control named "submit" hides the form's submit() method from scripts. Going through the
    // control also sends its own name and value, hence "submit=Go" among the fields.
    QTest::newRow("through the control named submit")
        << "second" << QByteArray("GET") << "/second" << Fields{{"name", "shadow"}, {"submit", "Go"}};
    // Position 2 is the nameless third form, which has no button and must still be sent.
    QTest::newRow("without a submit control") << "2" << QByteArray("POST") << "/third" << Fields{{"x", "3"}};
}

void TestWebEngineBrowser::submit()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(Fields, fields);

    // If nothing or more than one request arrived, send() returns an empty request, whose fields
    // match neither row.
    QCOMPARE(send(FormKey::fromText(form), method, path).fields, fields);
}

void TestWebEngineBrowser::refusalOnTheFormShownAgain_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("marks"); // empty: the default list
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("words");

    // The id and action here match the SentForm that the test asks about; rows that build their
    // own form tag vary one or both.
    const QByteArray form = R"(<form id="person" action="/add" method="post">)";
    const QByteArray field = R"(<div class="row"><label>Email</label><input name="email" value="x"></div>)";
    // Two marks apply, the general notice and the list beside the field; the words are taken from
    // the one that belongs to the field.
    QTest::newRow("error list in the field's row, notice above")
        << form + R"(<div><p class="errornote">Please correct the error below.</p>
           <div class="row errors"><ul class="errorlist"><li>Enter a valid email address.</li></ul>
           <label>Email</label><input name="email"></div><input name="name"></div></form>)"
        << QString() << true << "Enter a valid email address.";
    // The notice stands outside the form and still counts. The run of blanks inside it is reduced
    // to one.
    QTest::newRow("only a notice about the form")
        << R"(<div class="alert alert-danger">Please correct   the errors below.</div>)" + form + field +
               "<input name=\"name\"></form>"
        << QString() << true << "Please correct the errors below.";
    // The field points to its message by id, so the words come from the element "m", which carries
    // no error class itself.
    QTest::newRow("field marked, its message named")
        << form +
               R"(<input name="email" aria-invalid="true" aria-errormessage="m"><p id="m">Use an @.</p></form>)"
        << QString() << true << "Use an @.";
    // There is no message to quote, so the words name the field instead.
    QTest::newRow("field marked alone")
        << form + R"(<input name="email" class="form-control is-invalid"></form>)" << QString() << true
        << "the field \"email\" is marked as wrong";
    // This form has no id, so it can be matched with the one that was sent only through its
    // action.
    QTest::newRow("known by its action alone")
        << QByteArray(
               R"(<form action="/add" method="post"><span class="error">Taken.</span><input name="email"></form>)")
        << QString() << true << "Taken.";
    // The class means nothing to the default list; it is found because the row passes ".oops" as
    // its own marks.
    QTest::newRow("site's own marks") << form + field + R"(<b class="oops">No.</b></form>)"
                                      << ".oops" << true << "No.";
    // What is drawn only once the site has refused, or says something else, is no refusal.
    QTest::newRow("hidden messages, empty marks")
        << form + field +
               R"(<style>.invalid-feedback { display: none }</style><div class="invalid-feedback">Enter an address.</div><span class="error"></span>
           <p class="errornote" style="visibility: hidden">Please correct</p></form>)"
        << QString() << false << QString();
    // The box shares the class "alert" with error notices, so that class alone must not count as a
    // refusal.
    QTest::newRow("saved, in a success alert")
        << R"(<div class="alert alert-success" role="alert">Saved.</div>)" + form + field + "</form>"
        << QString() << false << QString();
    // The field name matches, but id and action belong to a different form.
    QTest::newRow("another form with errors")
        << QByteArray(
               R"(<form id="search" action="/search"><span class="error">No results.</span><input name="email"></form>)")
        << QString() << false << QString();
    // This is the form that was sent, with an error in it, yet the field that was filled in is
    // gone.
    QTest::newRow("the form without the field filled")
        << form + R"(<span class="error">Wrong.</span><input name="name"></form>)" << QString() << false
        << QString();
    // Marks that are no selectors look for nothing, and say so.
    QTest::newRow("marks that are no selectors")
        << form + field + R"(<span class="error">Wrong.</span></form>)"
        << "[[" << false << QString();
}

void TestWebEngineBrowser::refusalOnTheFormShownAgain()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, marks);
    QFETCH(bool, refused);
    QFETCH(QString, words);
    // Each row replaces the page at the same path, and the server's no-store header keeps the
    // browser from showing the previous one.
    m_server.setPage("/shown", "<!doctype html>" + page);
    QVERIFY(open("/shown"));

    // The form as it was sent: no name, the id "person" and the full address of its action. The
    // page writes the action as "/add", so the two agree only once that is resolved.
    const SentForm sent{"", "person", m_server.url("/add").toString()};
    PageRefusal refusal;
    bool done = false;
    // The answer arrives through the callback, so the test waits for "done" before comparing. An
    // empty marks column is replaced by the default list here.
    m_browser->readRefusal(sent, {"email"}, marks.isEmpty() ? RunSettings::defaultErrorMarks() : marks, this,
                           [&](const PageRefusal& answer) {
                               refusal = answer;
                               done = true;
                           });
    QTRY_VERIFY(done);
    QCOMPARE(refusal.refused, refused);
    QCOMPARE(refusal.words, words);
    // Set for the row with "[[" alone; the other rows pass marks that can be read as selectors.
    QCOMPARE(refusal.marksInvalid, marks == "[[");
}

void TestWebEngineBrowser::clickLinkNavigates()
{
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    // The action returns once the click is done, not when the new page is there, so the load is
    // awaited separately.
    QVERIFY(actAndWait(*m_browser, PageAction::clickLink(1)));
    QVERIFY(completed.wait());
    QCOMPARE(m_server.requestsFor("GET", "/two").size(), 1);
    // Link 1 is the relative one, so its query arriving intact shows that the address was resolved
    // before it was followed.
    QCOMPARE(m_server.requestsFor("GET", "/two").first().fields, Fields({{"x", "1"}}));
    QCOMPARE(m_browser->locationUrl(), m_server.url("/two?x=1").toString());
}

void TestWebEngineBrowser::navigate_data()
{
    QTest::addColumn<QString>("address"); // %1 stands for the server's address
    QTest::addColumn<QString>("loads");   // the path that is loaded; empty when the address is refused

    QTest::newRow("blanks around") << "  %1/two  "
                                   << "/two";
    // Shows that a blank and a non-ASCII letter are encoded for the request: the server decodes
    // the path back to the same text.
    QTest::newRow("blank and umlaut inside") << "%1/a b/\u00fc"
                                             << "/a b/\u00fc";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("no scheme") << "www.example.com"
                               << "";
    QTest::newRow("relative path") << "/two"
                                   << "";
    QTest::newRow("words") << "not an address"
                           << "";
    // A scheme that browsers know is not enough; a web address also needs a host.
    QTest::newRow("web address without host") << "http://"
                                              << "";
    QTest::newRow("scheme only") << "https:"
                                 << "";
}

void TestWebEngineBrowser::navigate()
{
    QFETCH(QString, address);
    QFETCH(QString, loads);

    // The server's address without a path, since the rows and the fallback below add their own.
    const QString base = m_server.url("").toString();
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    // An address that is refused must be reported by the return value at once, without waiting for
    // a load.
    QCOMPARE(m_browser->navigate(QString(address).replace("%1", base)), !loads.isEmpty());
    if (loads.isEmpty()) {
        // Loading something else now shows whether the refused address had started a load after all.
        loads = "/two";
        QVERIFY(m_browser->navigate(base + loads));
    }
    QVERIFY(completed.wait());
    // A refused address that had been loaded after all would show up as a second document here or
    // as a second request below.
    QCOMPARE(completed.size(), 1);
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().first().path, loads);
    // Compared as URLs and not as text, so differences in spelling that QUrl evens out do not
    // matter.
    QCOMPARE(QUrl(m_browser->locationUrl()), m_server.url(loads));
}

void TestWebEngineBrowser::everyLoadCompletesADocument_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("status");

    // The server's address is known here, because QTest runs initTestCase() before it asks for any
    // data.
    QTest::newRow("loaded") << m_server.url("/two").toString() << WebEngineBrowser::DoneText;
    QTest::newRow("nothing listens") << QString("http://127.0.0.1:%1/").arg(TestHttpServer::closedPort())
                                     << WebEngineBrowser::FailedText;
}

void TestWebEngineBrowser::everyLoadCompletesADocument()
{
    QFETCH(QString, address);
    QFETCH(QString, status);

    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    // Collects the status texts in order, so the first must announce the load and the last its
    // outcome.
    QSignalSpy statuses(m_browser.get(), &Browser::statusTextChanged);
    QVERIFY(m_browser->navigate(address));
    // Holds for the failed address as well: a caller waiting for a document is not left hanging
    // when nothing listens.
    QVERIFY(completed.wait());
    QCOMPARE(statuses.first().first().toString(), WebEngineBrowser::LoadingText);
    QCOMPARE(statuses.last().first().toString(), status);
    QCOMPARE(m_browser->statusText(), status);
}

void TestWebEngineBrowser::loadEnds_data()
{
    QTest::addColumn<QString>("path"); // empty: a port where nothing listens; or a whole address
    QTest::addColumn<PageLoad::End>("end");
    QTest::addColumn<QString>("error");

    QTest::newRow("loaded") << "/two" << PageLoad::End::Loaded << "";
    // A body does arrive with the 404, but the load still counts as failed.
    QTest::newRow("not found") << "/nowhere" << PageLoad::End::Failed << "HTTP 404";
    QTest::newRow("server error") << "/broken" << PageLoad::End::Failed << "HTTP 500";
    // Said in words, not in the engine's names.
    QTest::newRow("cut off") << "/cut" << PageLoad::End::Failed << "the server's answer was cut off";
    QTest::newRow("endless redirect") << "/loop" << PageLoad::End::Failed << "the page redirects without end";
    QTest::newRow("nothing listens") << "" << PageLoad::End::Failed << "the server refused the connection";
    // Port 6000 is on the list of ports that browsers block, so the engine gives up before
    // connecting.
    QTest::newRow("port browsers refuse") << "http://127.0.0.1:6000/" << PageLoad::End::Failed
                                          << "the address's port is one that browsers do not connect to";
}

void TestWebEngineBrowser::loadEnds()
{
    QFETCH(QString, path);
    QFETCH(PageLoad::End, end);
    QFETCH(QString, error);

    // An empty path picks a port where nothing listens, a whole address is used as it is, and any
    // other path is looked up on the test server.
    const QString address = path.isEmpty() ? QString("http://127.0.0.1:%1/").arg(TestHttpServer::closedPort())
                            : path.startsWith("http") ? path
                                                      : m_server.url(path).toString();
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    QSignalSpy started(m_browser.get(), &Browser::navigationStarted);
    QVERIFY(m_browser->navigate(address));
    QVERIFY(completed.wait());
    QCOMPARE(completed.size(), 1);
    // One navigation, however often it was redirected.
    QCOMPARE(started.size(), 1);
    const PageLoad load = m_browser->lastLoad();
    QCOMPARE(load.end, end);
    // A good load must leave no error text. Otherwise just the end is compared, as other words may
    // come before it; the message prints the actual text on failure.
    QVERIFY2(error.isEmpty() ? load.error.isEmpty() : load.error.endsWith(error), qPrintable(load.error));
    // Compares the beginning, since the endless redirect goes on from "/loop" to addresses with a
    // query added.
    QVERIFY(load.url.startsWith(address));
}

void TestWebEngineBrowser::stoppedLoadEndsAsStopped()
{
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    QVERIFY(m_browser->navigate(m_server.url("/stalled").toString()));
    // Stopping is meaningful only once the load is under way, and the recorded request proves that
    // it is.
    QTRY_COMPARE(m_server.countFor("GET", "/stalled"), 1);
    m_browser->stopLoading();
    QVERIFY(completed.wait());
    // A stop asked for by the caller is told apart from a failure.
    QCOMPARE(m_browser->lastLoad().end, PageLoad::End::Stopped);
}

void TestWebEngineBrowser::pageRequestsOfItsOwn_data()
{
    // The text is placed in the page's submit handler, where "f" is the form.
    QTest::addColumn<QString>("send"); // what the page's submit handler does instead of leaving
    // Counts the requests the browser announces as the page's own sending; a GET without a body is
    // not among them.
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("answered");

    // The 200 ms delay of "/api" leaves time to see the request unanswered first and answered
    // later.
    QTest::newRow("fetch, answered late")
        << "fetch('/api', {method: 'POST', body: new FormData(f)}).then(r => r.text())" << 1 << true;
    QTest::newRow("XMLHttpRequest") << "var x = new XMLHttpRequest(); x.open('POST', '/api'); x.send('a=1')"
                                    << 1 << true;
    // A look-up answered at once says nothing about the form's own request, which never is.
    QTest::newRow("look-up answered, form never")
        << "fetch('/two').then(r => r.text()); fetch('/stalled', {method: 'POST', body: 'a=1'})" << 1
        << false;
    // The look-up does reach the server, but it carries no form data and so must not pass for the
    // form's request.
    QTest::newRow("a poll of its own, without a body") << "fetch('/two').then(r => r.text())" << 0 << false;
    QTest::newRow("nothing") << "" << 0 << false;
}

void TestWebEngineBrowser::pageRequestsOfItsOwn()
{
    QFETCH(QString, send);
    QFETCH(int, requests);
    QFETCH(bool, answered);

    // The handler cancels the normal submission, so the page stays and whatever leaves it is sent
    // by the script of the row.
    m_server.setPage("/spa", "<!DOCTYPE html><form action='/sent' method='post'><input name='a' value='1'>"
                             "<input type='submit' name='submit' value='Go'></form><script>var f = "
                             "document.forms[0]; f.addEventListener('submit', function (e) {"
                             "e.preventDefault(); " +
                                 send.toUtf8() + "; });</script>");
    QVERIFY(open("/spa"));
    QSignalSpy sentByPage(m_browser.get(), &Browser::pageRequestStarted);
    QSignalSpy started(m_browser.get(), &Browser::navigationStarted);
    // A script's form.submit() raises no submit event. The handler in this page runs because the
    // form is sent through its button.
    QVERIFY(actAndWait(*m_browser, PageAction::submitForm(FormKey::atPosition(0), {})));
    // Holds right after the action in every row: the answer is still delayed, will not come, or
    // there is no request to answer.
    QVERIFY(!m_browser->pageRequestAnswered());
    QTRY_COMPARE(sentByPage.size(), requests);
    if (answered) {
        QTRY_VERIFY(m_browser->pageRequestAnswered());
    } else if (send.contains("/two")) {
        // Once the look-up's answer is noted, the form's request still counts as unanswered.
        QTRY_COMPARE(evaluate("window.quillanAnswered.length", QWebEngineScript::ApplicationWorld),
                     QVariant(1));
        QVERIFY(!m_browser->pageRequestAnswered());
    }
    // The page handled the submission itself, so neither a navigation nor the form's regular POST
    // may have happened.
    QCOMPARE(started.size(), 0);
    QCOMPARE(m_server.countFor("POST", "/sent"), 0);
}

void TestWebEngineBrowser::offscreenPageCountsAsVisible()
{
    // A page the engine takes for a hidden tab gets no animation frames and slowed timers.
    QVERIFY(open("/frames"));
    // The word "visible" is noted as the page's script runs and "frame" is added by a later
    // callback, so the full text has to be polled for.
    QTRY_COMPARE(evaluate("window.seen"), QVariant("visible frame"));

    // A new page's very first document too: the page is shown as its first load starts.
    const std::unique_ptr<AnsweringPage> fresh = WebEngineBrowser::createOffscreenPage();
    // The shared browser cannot show this, as init() has already loaded a document into its page.
    WebEngineBrowser browser(fresh.get());
    QSignalSpy completed(&browser, &Browser::documentComplete);
    QVERIFY(browser.navigate(m_server.url("/frames").toString()));
    QVERIFY(completed.wait());
    // Asks the new page directly, because evaluate() reads the shared one.
    QTRY_COMPARE(evaluateInPage(*fresh, "window.seen"), QVariant("visible frame"));
}

void TestWebEngineBrowser::pageGoneFailsEverything()
{
    auto page = WebEngineBrowser::createOffscreenPage();
    WebEngineBrowser browser(page.get());
    // Here the page goes before the browser, the reverse of the order in which the members are
    // destroyed. Each call below must report failure instead of reaching for the deleted page.
    page.reset();
    QVERIFY(!browser.navigate(m_server.url("/form").toString()));
    QVERIFY(browser.locationUrl().isEmpty());
    // No answer at all, as opposed to the empty list of a page without forms.
    QVERIFY(!browser.formNames());
    QVERIFY(!actAndWait(browser, PageAction::setValue(FormKey::atPosition(0), "text", "a")));
}

void TestWebEngineBrowser::unansweredCallFails()
{
    QVERIFY(open("/busy"));
    // Far shorter than the 3 seconds for which the page's input handler spins, so the call runs
    // out of time while the page is still busy with the edit.
    m_browser->setCallTimeout(200);
    QVERIFY(!actAndWait(*m_browser, PageAction::setValue(FormKey::atPosition(0), "slow", "a")));
    // The late answer goes nowhere, and the next operation gets its own.
    m_browser->setCallTimeout(WebEngineBrowser::DefaultCallTimeoutMs);
    // The busy page has one form without a name, so an empty text in the list is the proper answer
    // and not a sign of failure.
    QCOMPARE(m_browser->formNames(), QStringList({""}));
}

// Written out instead of using a QTest main macro, because the engine takes its flags from the
// environment and they must be set before it starts.
int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    // Created after the application and so destroyed before it, together with the page and browser
    // it owns.
    TestWebEngineBrowser test;
    // Tells QTest where this source lies, which the usual main macros would do themselves.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebEngineBrowser.moc"
