// Recording: what a person does in a page becomes the lines of the script list. The real engine
// offscreen, shown in a view that gets the person's keys and clicks as events; the tests' HTTP server
// records what the form sent.

#include "authoring/PageRecorder.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptGenerator.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/EngineSetup.h"
#include "execution/run/BrowserSession.h"
#include "support/ManualClock.h"
#include "support/PageInput.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

namespace {

// A sign-up form as sites build them: a slug that the page's own script fills in from the name (and
// says so with a change event), Save and Preview buttons.
const QByteArray SignUpPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="signup" action="/sent" method="post">
<input name="user" style="display:block;width:200px;height:24px">
<input type="password" name="pw" style="display:block;width:200px;height:24px">
<textarea name="note" style="display:block;width:200px;height:40px"></textarea>
<select name="country" style="display:block;width:200px;height:24px"><option>Germany</option><option>France</option></select>
<input type="checkbox" name="news" style="display:block;width:20px;height:20px">
<input type="radio" name="size" value="s" style="display:block;width:20px;height:20px">
<input type="radio" name="size" value="m" style="display:block;width:20px;height:20px">
<input name="slug" style="display:block;width:200px;height:24px">
<input type="submit" name="preview" value="Preview" style="display:block;width:100px;height:30px">
<input type="submit" name="save" value="Save" style="display:block;width:100px;height:30px">
</form>
<script>
var f = document.forms.signup;
f.user.addEventListener('input', function () {
  f.slug.value = f.user.value.toLowerCase();
  f.slug.dispatchEvent(new Event('change', {bubbles: true}));
});
</script></body>)";

const QByteArray SentPage = "<!DOCTYPE html><p>Thank you</p><a href='/again'>again</a>";

} // namespace

// Each test sends key and mouse events to a shown view. The recorder turns what happens in the
// page into steps, the editor turns steps into script lines, and the tests compare those lines.
// The server's record of the POST is the second witness: it shows what the browser really sent for
// the same input.
class TestPageRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void thePersonsInputBecomesTheScript_data();
    void thePersonsInputBecomesTheScript();
    void enterInAFieldSendsWithTheFormsFirstButton();
    void nothingIsRecordedOnceStopped();

private:
    bool load(const QString& path);
    void click(const QString& selector);
    void typeInto(const QString& selector, const QString& text);

    TestHttpServer m_server;
    ManualClock m_clock;
    // The view shows a page that belongs to the session, so it is declared after the session and
    // destroyed before it. cleanup() keeps to the same order.
    std::unique_ptr<BrowserSession> m_session;
    std::unique_ptr<QWebEngineView> m_view;
};

void TestPageRecorder::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/signup"), SignUpPage);
    m_server.setPostResponse(QStringLiteral("/sent"), SentPage);
}

void TestPageRecorder::init()
{
    // The tests count the POST requests to /sent, so requests of an earlier test or row must not
    // remain. The pages registered in initTestCase() have to survive this call, as they are not
    // set again.
    m_server.clear();
    // The recorder is built on the session's answeringPage(), so the session gets an AnsweringPage
    // here. No script is run in these tests, and the folders of the environment stay empty.
    m_session = std::make_unique<BrowserSession>(std::make_unique<AnsweringPage>(),
                                                 RunEnvironment{QString(), QString()}, m_clock);
    m_view = std::make_unique<QWebEngineView>();
    m_view->resize(800, 600);
    // The view does not become the owner of the page. The session keeps it and has to outlive the
    // view.
    m_view->setPage(m_session->page());
    m_view->show();
    // Clicks and keys need a window that is really on screen. Sent before it is exposed, they
    // could be lost.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestPageRecorder::cleanup()
{
    // The view goes first because it still refers to the session's page.
    m_view.reset();
    m_session.reset();
}

bool TestPageRecorder::load(const QString& path)
{
    // The spy is set up before load() so that a quick answer is not missed. The result is false
    // both when 20 seconds pass without the signal and when the signal reports a failed load.
    QSignalSpy loaded(m_session->page(), &QWebEnginePage::loadFinished);
    m_session->page()->load(m_server.url(path));
    return loaded.wait(20000) && loaded.first().first().toBool();
}

void TestPageRecorder::click(const QString& selector)
{
    // A failing QVERIFY leaves only this helper. The test is marked as failed, but the calling
    // function goes on with its next line.
    QVERIFY(PageInput::click(*m_session->page(), m_view->focusProxy(), selector));
}

void TestPageRecorder::typeInto(const QString& selector, const QString& text)
{
    click(selector);
    // The click has given the field the focus. Keys go to the focus proxy, the widget inside the
    // view that takes input for the page, not to the view itself.
    QTest::keyClicks(m_view->focusProxy(), text);
}

void TestPageRecorder::thePersonsInputBecomesTheScript_data()
{
    QTest::addColumn<bool>("autoValue");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sample");

    // Columns are numbered over typed texts only: user, pw and note take {0} to {2}, while the
    // list, the checkbox and the radio button carry fixed values and the submit line has none. In
    // the other row only the password has a column, so it becomes {0} and its text opens the
    // sample record.
    QTest::newRow("Auto Value: typed texts go into columns")
        << true << QStringList{"signup;text;user;={0}",     "signup;password;pw;={1}",
                               "signup;textarea;note;={2}", "signup;select-one;country;=France",
                               "signup;checkbox;news;=1",   "signup;radio;size;=1",
                               "signup;submit;save;"}
        << "Ada;s3cret;Hi there;1;1;1;";
    // A password is never written into the script.
    QTest::newRow("without Auto Value: typed texts as they stand")
        << false
        << QStringList{"signup;text;user;=Ada",
                       "signup;password;pw;={0}",
                       "signup;textarea;note;=Hi there",
                       "signup;select-one;country;=France",
                       "signup;checkbox;news;=1",
                       "signup;radio;size;=1",
                       "signup;submit;save;"}
        << "s3cret;user;note;1;1;1;";
}

void TestPageRecorder::thePersonsInputBecomesTheScript()
{
    QFETCH(bool, autoValue);
    QFETCH(QStringList, lines);
    QFETCH(QString, sample);
    QVERIFY(load(QStringLiteral("/signup")));
    ScriptEditor editor(m_session->browser());
    editor.setAutoValue(autoValue);
    PageRecorder recorder(m_session->answeringPage());
    // The lambda holds the editor by reference. The recorder is declared after the editor and
    // destroyed before it, so no step can arrive once the editor is gone. The connection is made
    // before start() so that the first step is not missed.
    connect(&recorder, &PageRecorder::stepTaken, this,
            [&editor](const RecordedStep& step) { editor.record(step); });
    recorder.start();

    // The text goes from "Ad" to "A" and then to "Ada". The script must hold one line with the
    // final text, not one for each key.
    typeInto(QStringLiteral("[name=user]"), QStringLiteral("Ad"));
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Backspace);
    QTest::keyClicks(m_view->focusProxy(), QStringLiteral("da"));
    // Tab leaves the field and moves on in page order: user, pw, note, country. Changing the order
    // of the controls in SignUpPage would send the following texts to other fields.
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Tab);
    QTest::keyClicks(m_view->focusProxy(), QStringLiteral("s3cret"));
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Tab);
    QTest::keyClicks(m_view->focusProxy(), QStringLiteral("Hi there"));
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Tab);
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Down); // the list's next option
    click(QStringLiteral("[name=news]"));
    click(QStringLiteral("[name=size][value=m]"));
    // Set up only now, so that it sees the loading of the answer to the form and not that of the
    // form itself.
    QSignalSpy sent(m_session->page(), &QWebEnginePage::loadFinished);
    click(QStringLiteral("[name=save]"));
    QVERIFY(sent.wait(20000));

    // Polls until the lines match, since the last steps need not have reached the editor when the
    // page has finished loading. No line for slug may appear, although the page's script fired
    // change events for it: only the person's own input counts.
    QTRY_COMPARE(editor.script().entries(), lines);
    QCOMPARE(m_server.requestsFor("POST", QStringLiteral("/sent")).size(), 1);
    const RecordedRequest form = m_server.requestsFor("POST", QStringLiteral("/sent")).first();
    QCOMPARE(form.value(QStringLiteral("user")), QStringLiteral("Ada"));
    // Shows that the page's script did run and turned "Ada" into "ada", so the missing slug line
    // above is not due to an idle field.
    QCOMPARE(form.value(QStringLiteral("slug")), QStringLiteral("ada"));
    // The generated data file's record sends what was typed into the columns.
    QCOMPARE(
        ScriptGenerator::sampleRecord(editor.script().entries(), QStringLiteral(";"),
                                      [&editor](const QString& line) { return editor.recordedSample(line); }),
        sample);

    // On the next page the recording goes on: a link followed.
    click(QStringLiteral("a"));
    QTRY_COMPARE(editor.script().entries(), lines + QStringList{";href;0;"});
}

// Auto Value is not set here, and the expected {0} relies on its being on in a new editor. The
// form has two submit buttons. Preview comes before Save in the page, so the browser sends the
// form with Preview when Enter is pressed in a text field.
void TestPageRecorder::enterInAFieldSendsWithTheFormsFirstButton()
{
    QVERIFY(load(QStringLiteral("/signup")));
    ScriptEditor editor(m_session->browser());
    PageRecorder recorder(m_session->answeringPage());
    connect(&recorder, &PageRecorder::stepTaken, this,
            [&editor](const RecordedStep& step) { editor.record(step); });
    recorder.start();

    typeInto(QStringLiteral("[name=user]"), QStringLiteral("Ada"));
    QSignalSpy sent(m_session->page(), &QWebEnginePage::loadFinished);
    // The text field still has the focus from typeInto(), so Return is pressed inside the form.
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Return);
    QVERIFY(sent.wait(20000));

    // As the browser sent it: the form's first submit button stands for it.
    QTRY_COMPARE(editor.script().entries(), (QStringList{"signup;text;user;={0}", "signup;submit;preview;"}));
    QCOMPARE(m_server.requestsFor("POST", QStringLiteral("/sent")).first().value(QStringLiteral("preview")),
             QStringLiteral("Preview"));
}

void TestPageRecorder::nothingIsRecordedOnceStopped()
{
    QVERIFY(load(QStringLiteral("/signup")));
    PageRecorder recorder(m_session->answeringPage());
    // The spy takes the editor's place and counts the steps themselves.
    QSignalSpy steps(&recorder, &PageRecorder::stepTaken);
    recorder.start();
    typeInto(QStringLiteral("[name=user]"), QStringLiteral("one"));
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Tab);
    // The step for the first field has to be in before stop(). Otherwise it could not be told from
    // one recorded too late.
    QTRY_COMPARE(steps.size(), 1);

    recorder.stop();
    typeInto(QStringLiteral("[name=note]"), QStringLiteral("two"));
    QTest::keyClick(m_view->focusProxy(), Qt::Key_Tab);
    // A step that must not come cannot be waited for, so a fixed pause gives a late one time to
    // arrive before the count is compared again.
    QTest::qWait(300);
    QCOMPARE(steps.size(), 1);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    // QWebEngineView is a widget, so this test needs a QApplication where the tests without a view
    // make do with QGuiApplication.
    QApplication app(argc, argv);
    TestPageRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PageRecorder.moc"
