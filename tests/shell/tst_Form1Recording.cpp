// Recording in the main window: a person fills in the pages once, by keys and clicks sent to the page's
// view, and the script list holds what they did; the data file generated for it holds what they typed,
// and the saved script run over it sends what the person sent. The real engine offscreen, the tests'
// HTTP server recording what every form sent.

#include "TestProgram.h"
#include "execution/page/EngineSetup.h"
#include "support/FileBytes.h"
#include "support/PageInput.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

namespace {

// Clicks are sent at positions on the page, so the boxes of these pages have fixed sizes and no
// outer margin. The submit button is the form's default button, so Return in a field sends signin
// along with the two values.
const QByteArray LoginPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="login" action="/sent" method="post">
<input name="user" style="display:block;width:200px;height:24px">
<input type="password" name="pw" style="display:block;width:200px;height:24px">
<input type="submit" name="signin" value="Sign in" style="display:block;width:100px;height:30px">
</form></body>)";

// The page's own script fills in the slug from the name: that is no step of the person's.
const QByteArray SaveOrPreviewPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="post" action="/sent" method="post">
<input name="title" style="display:block;width:200px;height:24px">
<input name="slug" style="display:block;width:200px;height:24px">
<input type="submit" name="preview" value="Preview" style="display:block;width:100px;height:30px">
<input type="submit" name="save" value="Save" style="display:block;width:100px;height:30px">
</form>
<script>
var f = document.forms.post;
f.title.addEventListener('input', function () {
  f.slug.value = f.title.value.toLowerCase();
  f.slug.dispatchEvent(new Event('change', {bubbles: true}));
});
</script></body>)";

// The form comes after the page has asked its server for the fields, and has no name.
const QByteArray LatePage = R"(<!DOCTYPE html><body style="margin:0"><div id="here"></div><script>
fetch('/fields.json').then(function (r) { return r.json(); }).then(function (names) {
  var html = '<form action="/sent" method="post">';
  names.forEach(function (n) { html += '<input name="' + n + '" style="display:block;width:200px;height:24px">'; });
  document.getElementById('here').innerHTML = html + '<button name="go" style="display:block;width:100px;height:30px">Go</button></form>';
});
</script></body>)";

// Two pages: the answer to the first form is the second one.
const QByteArray FirstStepPage =
    R"(<!DOCTYPE html><body style="margin:0"><form name="one" action="/second" method="post">
<input name="email" style="display:block;width:200px;height:24px">
<input type="submit" name="next" value="Next" style="display:block;width:100px;height:30px"></form></body>)";
// This comes as the answer to a POST, not through the address bar, so the recording gets no second
// address line: the lines for form two follow directly on those for form one.
const QByteArray SecondStepPage =
    R"(<!DOCTYPE html><body style="margin:0"><form name="two" action="/sent" method="post">
<input name="city" style="display:block;width:200px;height:24px">
<input type="submit" name="done" value="Done" style="display:block;width:100px;height:30px"></form></body>)";

// The options have no value attribute, so their text is what gets sent. The list of extras shows
// three rows, so that each option has a place of its own to click.
const QByteArray ListsPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="order" action="/sent" method="post">
<input name="note" style="display:block;width:200px;height:24px">
<select name="size" style="display:block;width:200px;height:24px"><option>S</option><option>M</option><option>L</option></select>
<select name="extras" multiple size="3" style="display:block;width:200px;font-size:16px"><option>Cheese</option><option>Ham</option><option>Olives</option></select>
<input type="submit" name="send" value="Send" style="display:block;width:100px;height:30px">
</form></body>)";

// The boxes start in different states, so one click clears news but ticks terms. The radio buttons
// share one name and differ only by value and position.
const QByteArray BoxesPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="prefs" action="/sent" method="post">
<input type="checkbox" name="news" checked style="display:block;width:20px;height:20px">
<input type="checkbox" name="terms" style="display:block;width:20px;height:20px">
<input type="radio" name="size" value="s" checked style="display:block;width:20px;height:20px">
<input type="radio" name="size" value="m" style="display:block;width:20px;height:20px">
<input type="radio" name="size" value="l" style="display:block;width:20px;height:20px">
<input type="submit" name="ok" value="OK" style="display:block;width:100px;height:30px">
</form></body>)";

const QByteArray SentPage = "<!DOCTYPE html><p>Thank you</p>";

/// The forms sent, each as its address and body.
QStringList posts(const QList<RecordedRequest>& requests)
{
    // Page loads are left out, because only what the forms send has to match. An entry reads like
    // "/sent?user=Ada&pw=s3cret&signin=Sign+in", so comparing two lists checks target, values,
    // buttons and order at once.
    QStringList sent;
    for (const RecordedRequest& request : requests) {
        if (request.method == "POST")
            sent.append(request.path + QLatin1Char('?') + QString::fromUtf8(request.body));
    }
    return sent;
}

} // namespace

// One server serves all rows, while the program and its directory are made anew for each. Both
// tests drive the form through act() and press(), then read the script list back with
// scriptLines().
class TestForm1Recording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: the one ending in _data fills a table, and the other runs
    // once for each row, with init() and cleanup() around every run.
    void whatIsRecordedIsWhatRunsSend_data();
    void whatIsRecordedIsWhatRunsSend();
    void takingThePageEndsTheRecording_data();
    void takingThePageEndsTheRecording();

private:
    // The web view hands its input to an inner widget, its focus proxy, so events must be sent
    // there. It is looked up on each call, which avoids keeping a pointer that the view may
    // replace.
    QWidget* pageInput() const { return m_program->control<QWebEngineView>("WebBrowser1")->focusProxy(); }
    // A failed check in here returns from act() alone, so a caller that goes on with further
    // actions has to ask QTest::currentTestFailed().
    void act(const QString& action);
    QStringList scriptLines() const { return listRows(m_program->control<QListView>("List3")); }
    void press(const char* button) const { m_program->control<QPushButton>(button)->click(); }

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory and so destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<TestProgram> m_program;
};

void TestForm1Recording::initTestCase()
{
    QVERIFY(m_server.listen());
    // Pages are set once for all rows and have to outlast the clear() calls, which come before
    // each row and again in the middle of a test.
    m_server.setPage(QStringLiteral("/login"), LoginPage);
    m_server.setPage(QStringLiteral("/post"), SaveOrPreviewPage);
    m_server.setPage(QStringLiteral("/late"), LatePage);
    m_server.setPage(QStringLiteral("/fields.json"), R"(["first", "last"])", "application/json");
    m_server.setPage(QStringLiteral("/first"), FirstStepPage);
    // Answers to a POST are set separately from pages. The address /second is the target of the
    // first form, and its answer carries the second form.
    m_server.setPostResponse(QStringLiteral("/second"), SecondStepPage);
    m_server.setPage(QStringLiteral("/order"), ListsPage);
    m_server.setPage(QStringLiteral("/prefs"), BoxesPage);
    m_server.setPostResponse(QStringLiteral("/sent"), SentPage);
}

void TestForm1Recording::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The path must point into the new directory before the program is built, since the program is
    // given it on construction. Each row thus starts without settings from the one before.
    SettingsFile::path() = m_dir->filePath(QStringLiteral("Quillan.ini"));
    // The recording test waits for exactly one POST to /sent, so requests from an earlier row must
    // not count.
    m_server.clear();
    m_program = std::make_unique<TestProgram>(SettingsFile::path(), true,
                                              RunEnvironment{m_dir->path(), m_dir->path()});
    m_program->form.start();
    // A child widget counts as visible only when its window is shown, so the checks on the
    // recording sign need this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form));
}

void TestForm1Recording::cleanup()
{
    // The program goes first, while the directory with its settings and data files still exists.
    m_program.reset();
    m_dir.reset();
}

/// One thing the person does: "open ADDRESS" (typed into the address bar), "click SELECTOR" or
/// "ctrl-click SELECTOR" (once the page shows it and takes input), "type TEXT", "key Tab|Down|Return".
void TestForm1Recording::act(const QString& action)
{
    const QString verb = action.section(QLatin1Char(' '), 0, 0);
    // Takes everything after the first blank, so a selector with blanks stays whole: "click
    // [name=extras] option:nth-child(1)" gives "[name=extras] option:nth-child(1)".
    const QString rest = action.section(QLatin1Char(' '), 1);
    QWebEnginePage& page = *m_program->session.page();
    if (verb == QLatin1String("open")) {
        auto* address = m_program->control<QLineEdit>("Text1");
        // The spy is set up before Return is pressed, so that the signal of a quick load cannot be
        // missed.
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        address->setText(m_server.url(rest).toString());
        QTest::keyClick(address, Qt::Key_Return);
        QVERIFY(loaded.wait(20000));
    } else if (verb == QLatin1String("click")) {
        QVERIFY2(PageInput::click(page, pageInput(), rest), qPrintable(rest));
    } else if (verb == QLatin1String("ctrl-click")) {
        // The mouse event is sent directly here, to carry the Ctrl key, so the wait for the page
        // has to be made first. With Ctrl the option joins those already chosen; a plain click
        // would drop them.
        QVERIFY(PageInput::awaitInput(page, pageInput()));
        QTest::mouseClick(pageInput(), Qt::LeftButton, Qt::ControlModifier, PageInput::centreOf(page, rest));
    } else if (verb == QLatin1String("type")) {
        // The text goes to whichever element has the focus, so a click or a Tab must come before
        // it.
        QTest::keyClicks(pageInput(), rest);
    } else if (verb == QLatin1String("key")) {
        // Names other than Tab and Down mean Return, so a new key needs its own case here.
        const Qt::Key key = rest == QLatin1String("Tab")    ? Qt::Key_Tab
                            : rest == QLatin1String("Down") ? Qt::Key_Down
                                                            : Qt::Key_Return;
        QTest::keyClick(pageInput(), key);
    }
}

void TestForm1Recording::whatIsRecordedIsWhatRunsSend_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("lines"); // after the address line and the data-file line
    // A single record, each value closed by a semicolon and the whole by CR LF. In these rows
    // every line except a submit takes one value, even a line without a {n} mark: the four field
    // lines of the select row give "x;1;extras;extras;".
    QTest::addColumn<QByteArray>("record"); // of the generated data file

    // Enter sends the form as the browser does, with its first button.
    QTest::newRow("a login form") << QStringList{"open /login", "click [name=user]", "type Ada",
                                                 "key Tab",     "type s3cret",       "key Return"}
                                  << QStringList{"login;text;user;={0}", "login;password;pw;={1}",
                                                 "login;submit;signin;"}
                                  << QByteArray("Ada;s3cret;\r\n");
    // The numbers in braces run on across forms: email is {0} in form one and city is {1} in form
    // two, both drawn from the same record.
    QTest::newRow("two pages") << QStringList{"open /first",       "click [name=email]", "type a@example.org",
                                              "click [name=next]", "click [name=city]",  "type Berlin",
                                              "click [name=done]"}
                               << QStringList{"one;text;email;={0}", "one;submit;next;", "two;text;city;={1}",
                                              "two;submit;done;"}
                               << QByteArray("a@example.org;Berlin;\r\n");
    // The slug gets a change event from the page and still must give no line. The run has to set
    // the title in a way that fires the page's input handler, or the slug would be sent empty and
    // the two posts would differ.
    QTest::newRow("Save and Preview, a field the page fills in")
        << QStringList{"open /post", "click [name=title]", "type Hello", "click [name=save]"}
        << QStringList{"post;text;title;={0}", "post;submit;save;"} << QByteArray("Hello;\r\n");
    // With no form name the first part of each line is empty, hence the leading semicolon.
    QTest::newRow("a form built after a fetch, without a name")
        << QStringList{"open /late", "click [name=first]", "type Grace",
                       "key Tab",    "type Hopper",        "click [name=go]"}
        << QStringList{";text;first;={0}", ";text;last;={1}", ";submit;go;"}
        << QByteArray("Grace;Hopper;\r\n");
    // Tab moves from the note to the size list, and Down takes it from S to M. The single choice
    // is recorded by its text, the multiple one by position from zero with a line per option:
    // children 1 and 3 become =0 and =2.
    QTest::newRow("a select and a multi-select")
        << QStringList{"open /order",
                       "click [name=note]",
                       "type x",
                       "key Tab",
                       "key Down",
                       "click [name=extras] option:nth-child(1)",
                       "ctrl-click [name=extras] option:nth-child(3)",
                       "click [name=send]"}
        << QStringList{"order;text;note;={0}", "order;select-one;size;=M", "order;select-multiple;extras;=0",
                       "order;select-multiple;extras;=2", "order;submit;send;"}
        << QByteArray("x;1;extras;extras;\r\n");
    // Boxes are recorded by the state after the click: news was ticked and becomes =0, terms
    // becomes =1. A radio group gives the position of the chosen button from zero, so l, the
    // third, is =2.
    QTest::newRow("check boxes and radio buttons")
        << QStringList{"open /prefs", "click [name=news]", "click [name=terms]", "click [name=size][value=l]",
                       "click [name=ok]"}
        << QStringList{"prefs;checkbox;news;=0", "prefs;checkbox;terms;=1", "prefs;radio;size;=2",
                       "prefs;submit;ok;"}
        << QByteArray("1;1;1;\r\n");
}

void TestForm1Recording::whatIsRecordedIsWhatRunsSend()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, record);
    auto* sign = m_program->form.findChild<QLabel*>(QStringLiteral("RecordingSign"));
    QVERIFY(sign && !sign->isVisible());

    QTest::keyClick(&m_program->form, Qt::Key_F9);
    QVERIFY(sign->isVisible());
    for (const QString& action : actions) {
        act(action);
        if (QTest::currentTestFailed())
            return;
    }
    // The form is sent asynchronously, so the test waits for it to reach the server. A POST to
    // /second on the way does not count.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.countFor("POST", QStringLiteral("/sent")), 1, 10000);
    // The expected first line is taken from the first action, so every row has to begin with
    // "open".
    const QString address = m_server.url(actions.first().section(QLatin1Char(' '), 1)).toString();
    QTRY_COMPARE(scriptLines(), QStringList{address} + lines);
    QTest::keyClick(pageInput(), Qt::Key_F9); // where the person is: in the page
    QVERIFY(!sign->isVisible());
    // Kept as a copy before the server is cleared, so that the later list holds only what the run
    // sends.
    const QList<RecordedRequest> recorded = m_server.requests();
    m_server.clear();

    // As a person goes on: the data file linked and generated, the script saved and run.
    const QString data = m_dir->filePath(QStringLiteral("data.txt"));
    const QString script = m_dir->filePath(QStringLiteral("recorded.qls"));
    // The answers are used up in the order given, so they must match the three presses below:
    // link, generate, save.
    m_program->fileDialog->answerNext({data});
    m_program->fileDialog->answerNext({data});
    m_program->fileDialog->answerNext({script});
    press("Command1");  // "Link file"
    press("Command11"); // "Generate data file"
    press("Command5");  // "Save script"
    QCOMPARE(readAllOf(data), record);
    // Linking puts the use line directly after the address and before the field lines. It names
    // the file and, after the bar, the semicolon that separates the values in the record.
    const QStringList saved = QStringList{address, "use{" + data + "|;}"} + lines;
    QCOMPARE(readAllOf(script), (saved.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());

    const RunResult result = runToEnd(m_program->session, RunRequest{script});
    // This is 1 for the two-page row as well, although that row posts two forms; the comparison of
    // posts below covers both.
    QCOMPARE(result.sent, 1);
    QCOMPARE(posts(m_server.requests()), posts(recorded));
}

void TestForm1Recording::takingThePageEndsTheRecording_data()
{
    QTest::addColumn<bool>("run");
    QTest::newRow("a run") << true;
    QTest::newRow("Auto Generate Script") << false;
}

void TestForm1Recording::takingThePageEndsTheRecording()
{
    QFETCH(bool, run);
    auto* record = m_program->form.findChild<QAction*>(QStringLiteral("RecordInput"));
    auto* sign = m_program->form.findChild<QLabel*>(QStringLiteral("RecordingSign"));
    QVERIFY(record && sign);
    // Recording is started through the action here, not by F9, and the same action is later
    // checked for having been switched off.
    record->trigger();
    QVERIFY(sign->isVisible());
    act(QStringLiteral("open /login"));
    // Opening the page gives the address line and nothing more. This list is the state that must
    // still hold at the end.
    const QStringList recorded = {m_server.url(QStringLiteral("/login")).toString()};
    QCOMPARE(scriptLines(), recorded);

    // Both fill in the login form: none of it becomes a line.
    if (run) {
        const QString script = m_dir->filePath(QStringLiteral("run.qls"));
        QVERIFY(writeWhole(
            script, (recorded.first() + "\r\nlogin;text;user;=Ada\r\nlogin;submit;signin;\r\n").toUtf8()));
        QCOMPARE(runToEnd(m_program->session, RunRequest{script}).sent, 1);
    } else {
        // The cancel is queued before the press, ready for when the command asks for a file. The
        // count of one then shows that the command did get as far as its dialog.
        m_program->fileDialog->cancelNext();
        press("Command16"); // "Auto Generate Script"
        QCOMPARE(m_program->fileDialog->asked.size(), 1);
    }

    QVERIFY(!record->isChecked());
    QVERIFY(!sign->isVisible());
    // That no line is added can't be waited for as an event, so the event loop runs a little
    // longer to let a late report from the page arrive before the list is compared again.
    QTest::qWait(200);
    QCOMPARE(scriptLines(), recorded);
}

int main(int argc, char** argv)
{
    // Comes before the application object, because some Qt WebEngine settings take effect only if
    // made before it exists.
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    TestForm1Recording test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1Recording.moc"
