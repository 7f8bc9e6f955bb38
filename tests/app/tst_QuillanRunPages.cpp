// quillan-run on pages as real sites build them: dialogs, a page with unsaved changes, a link as the
// script's last line, a form that the page builds late, and a console that must stay off stderr; and
// scripts over several records whose steps the site does not always need (a login form shown only
// once, Save and Preview buttons, a wizard, an error page in place of the form).

#include "QuillanRunProgram.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An alert while the page loads; a prompt, an alert and a confirm while its form is sent; and a
// console that talks.
const QByteArray DialogPage = R"html(<!doctype html><script>alert('Welcome\nback')</script>
<form action="/sent" method="post" onsubmit="this.elements.who.value = prompt('Your name?', 'Bob');
      alert('Sending'); return confirm('Send?')">
<input name="name"><input type="hidden" name="who"><input type="submit" name="go" value="Go"></form>
<script>console.error('an error of the page'); console.warn('a warning'); console.log('a note');</script>)html";

// Asks before it is left once anything was typed.
const QByteArray UnsavedPage = R"(<!doctype html><form><input name="name"></form><script>
addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'unsaved'; });
</script>)";

// Builds its form a second after its load, showing that it is loading meanwhile.
const QByteArray LatePage = R"(<!doctype html><p id="state">Loading</p><script>
var dots = setInterval(function () { state.textContent += '.'; }, 100);
setTimeout(function () {
  clearInterval(dots);
  document.body.insertAdjacentHTML('beforeend', '<form action="/sent" method="post"><input name="name"></form>');
}, 1000);
</script>)";

// A login form that is gone once logged in: the site remembers the session in a cookie.
const QByteArray LoginPage = R"(<!doctype html><body><script>
if (document.cookie.indexOf('session=') >= 0)
  document.body.insertAdjacentHTML('beforeend', '<p>You are logged in.</p>');
else
  document.body.insertAdjacentHTML('beforeend', '<form action="/session" method="post"><input name="user">' +
      '<input type="password" name="pw"><input type="submit" name="in" value="Log in"></form>');
</script></body>)";
const QByteArray SessionPage = R"(<!doctype html><script>document.cookie = 'session=1; path=/';</script>
<p>Welcome</p>)";

// An editor that shows itself again once saved, with its two buttons.
const QByteArray EditorPage = R"(<!doctype html><p>Saved.</p><form action="/saved" method="post">
<input name="title"><input type="submit" name="save" value="Save">
<input type="submit" name="preview" value="Preview"></form>)";

// A wizard whose second page is only its button.
const QByteArray WizardFirst = R"(<!doctype html><form action="/wizard2" method="post"><input name="name">
<input type="submit" name="next" value="Next"></form>)";
const QByteArray WizardSecond = R"(<!doctype html><form action="/wizard-done" method="post">
<button name="finish" value="Finish">Finish</button></form>)";

// Asks its server what to show, which answers after 1.5 s, and builds its form from the answer.
const QByteArray FetchedPage = R"(<!doctype html><p>Loading</p><script>
fetch('/fields').then(function (r) { return r.text(); }).then(function (name) {
  document.body.insertAdjacentHTML('beforeend', '<form action="/sent" method="post"><input name="' + name +
      '"><input type="submit" name="go" value="Go"></form>');
});
</script>)";
// Adds its form a second after its load, with no other change meanwhile.
const QByteArray TimedPage = R"(<!doctype html><script>
setTimeout(function () {
  document.body.insertAdjacentHTML('beforeend', '<form action="/sent" method="post"><input name="name">' +
      '<input type="submit" name="go" value="Go"></form>');
}, 1000);
</script>)";

// Every POST that reached the server, as path and fields ("/saved title=a save=Save").
QStringList postsOf(const TestHttpServer& server)
{
    QStringList posts;
    for (const RecordedRequest& request : server.requests()) {
        if (request.method != "POST")
            continue;
        QString post = request.path;
        for (const auto& field : request.fields)
            post += QLatin1Char(' ') + field.first + QLatin1Char('=') + field.second;
        posts.append(post);
    }
    return posts;
}

} // namespace

class TestQuillanRunPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void dialogsNeverHoldUpARun_data();
    void dialogsNeverHoldUpARun();
    void aPageWithUnsavedChangesIsLeft();
    void theLastClickArrivesEveryTime();
    void formBuiltLateIsWaitedForUnlessWaitingIsOff_data();
    void formBuiltLateIsWaitedForUnlessWaitingIsOff();
    void theLastSubmitStepDecides_data();
    void theLastSubmitStepDecides();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQuillanRunPages::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/dialogs", DialogPage);
    m_server.setPage("/unsaved", UnsavedPage);
    m_server.setPage("/form", plainFormPage());
    m_server.setPage("/late", LatePage);
    m_server.setPage("/links", R"(<!doctype html><a href="/landed">on</a>)");
    m_server.setPage("/landed", "<!doctype html><p>landed</p>");
    m_server.setPage("/login", LoginPage);
    m_server.setPostResponse("/session", SessionPage);
    m_server.setPage("/editor", EditorPage);
    m_server.setPostResponse("/saved", EditorPage);
    m_server.setPage("/wizard", WizardFirst);
    m_server.setPostResponse("/wizard2", WizardSecond);
    m_server.setPage("/broken-editor", "<!doctype html><h1>Something went wrong</h1>");
    m_server.setPage("/fetched", FetchedPage);
    m_server.setPage("/fields", "name", "text/plain");
    m_server.setDelay("/fields", 1500);
    m_server.setPage("/timed", TimedPage);
    QVERIFY(m_program.install());
}

void TestQuillanRunPages::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server.clear();
    QFile::remove(m_program.errorLogPath());
}

QString TestQuillanRunPages::write(const QString& name, const QByteArray& bytes)
{
    return writeIn(m_dir->path(), name, bytes);
}

void TestQuillanRunPages::dialogsNeverHoldUpARun_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("without a window") << QStringList{};
    // A window's page would show each dialog and wait for a person for ever.
    QTest::newRow("--show") << QStringList{"--show"};
}

void TestQuillanRunPages::dialogsNeverHoldUpARun()
{
    QFETCH(QStringList, options);
    const QString script =
        write("dialogs.qls", address("/dialogs") + "\r\n;text;name;=Ann\r\n;submit;go;\r\n");
    QElapsedTimer clock;
    clock.start();
    const QuillanRunProgram::Ended ended = m_program.run(options << "--page-timeout"
                                                                 << "20" << script);

    // In time: well within the page-wait limit, which no dialog is waited for until.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ended.exitCode, 0);
    // One line per dialog, kind, text and answer; nothing of the page's console.
    QCOMPARE(
        QString::fromUtf8(ended.err).split('\n'),
        QStringList({R"(Script line 1: the page's alert "Welcome\nback" was closed)",
                     R"(Pass 1, script line 3: the page's prompt "Your name?" got its default text "Bob")",
                     R"(Pass 1, script line 3: the page's alert "Sending" was closed)",
                     R"(Pass 1, script line 3: the page's confirm "Send?" was answered OK)", ""}));
    const auto sent = m_server.requestsFor("POST", "/sent");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().fields,
             (QList<QPair<QString, QString>>{{"name", "Ann"}, {"who", "Bob"}, {"go", "Go"}}));
}

void TestQuillanRunPages::aPageWithUnsavedChangesIsLeft()
{
    // The address line leaves the page after its field was changed.
    const QString script = write("leave.qls", address("/unsaved") + "\r\n;text;name;=typed\r\n" +
                                                  address("/form") + "\r\n;text;name;=Ann\r\n;submit;x;\r\n");
    QElapsedTimer clock;
    clock.start();
    const QuillanRunProgram::Ended ended = m_program.run({"--page-timeout", "20", script});
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ended.exitCode, 0);
    QCOMPARE(ended.err, QByteArray()); // the engine's note that it did not ask stays off stderr too
    QCOMPARE(namesPosted(m_server, "/sent"), QStringList{"Ann"});
}

void TestQuillanRunPages::theLastClickArrivesEveryTime()
{
    // The link's request leaves after the click; a program that ended at once lost it now and then.
    const QString script = write("click.qls", address("/links") + "\r\n;href;0;\r\n");
    for (int run = 1; run <= 20; ++run) {
        const QuillanRunProgram::Ended ended = m_program.run({script});
        QCOMPARE(ended.exitCode, 0);
        // Counted as soon as the program has ended: the request arrived before it did.
        QCOMPARE(m_server.countFor("GET", "/landed"), run);
    }
}

void TestQuillanRunPages::formBuiltLateIsWaitedForUnlessWaitingIsOff_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("waited for") << QStringList{} << 0 << QStringList{"Ann"};
    QTest::newRow("--element-wait 0") << QStringList{"--element-wait", "0"} << 1 << QStringList{};
}

void TestQuillanRunPages::formBuiltLateIsWaitedForUnlessWaitingIsOff()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, sent);
    const QString script = write("late.qls", address("/late") + "\r\n;text;name;=Ann\r\n;submit;x;\r\n");
    const QuillanRunProgram::Ended ended = m_program.run(options << script);
    QCOMPARE(ended.exitCode, exitCode);
    QCOMPARE(namesPosted(m_server, "/sent"), sent);
}

void TestQuillanRunPages::theLastSubmitStepDecides_data()
{
    QTest::addColumn<QByteArray>("script"); // "@" stands for the server's address
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("posts");
    QTest::addColumn<QByteArray>("errorLog");

    // From the second pass on the login form is not there: its lines are skipped, the editor saves.
    QTest::newRow("login only on the first pass")
        << QByteArray("@/login\r\nuse{data.txt|;}\r\n;text;user;={0}\r\n;password;pw;={1}\r\n;submit;in;\r\n"
                      "@/editor\r\n;text;title;={2}\r\n;submit;save;\r\n@/login\r\n")
        << QByteArray("u;p;T1;\r\nu;p;T2;\r\nu;p;T3;\r\nu;p;T4;\r\nu;p;T5;\r\n") << 0
        << QStringList{"/session user=u pw=p in=Log in", "/saved title=T1 save=Save",
                       "/saved title=T2 save=Save",      "/saved title=T3 save=Save",
                       "/saved title=T4 save=Save",      "/saved title=T5 save=Save"}
        << QByteArray();
    // As the generator writes a form with two buttons: the second is an alternative to the first.
    QTest::newRow("Save and Preview lines")
        << QByteArray(
               "@/editor\r\nuse{data.txt|;}\r\n;text;title;={0}\r\n;submit;save;\r\n;submit;preview;\r\n")
        << QByteArray("A;\r\nB;\r\nC;\r\n") << 0
        << QStringList{"/saved title=A save=Save", "/saved title=B save=Save", "/saved title=C save=Save"}
        << QByteArray();
    QTest::newRow("wizard whose second page is its button")
        << QByteArray("@/wizard\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;next;\r\n;submit;finish;\r\n"
                      "@/wizard\r\n")
        << QByteArray("Ann;\r\nBob;\r\n") << 0
        << QStringList{"/wizard2 name=Ann next=Next", "/wizard-done finish=Finish",
                       "/wizard2 name=Bob next=Next", "/wizard-done finish=Finish"}
        << QByteArray();
    QTest::newRow("error page in place of the form")
        << QByteArray("@/broken-editor\r\nuse{data.txt|;}\r\n;text;title;={0}\r\n;submit;save;\r\n")
        << QByteArray("A;\r\n") << 1 << QStringList{} << QByteArray("A;\r\n");
    QTest::newRow("form built after a 1.5 s request")
        << QByteArray("@/fetched\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;go;\r\n")
        << QByteArray("Ann;\r\n") << 0 << QStringList{"/sent name=Ann go=Go"} << QByteArray();
    QTest::newRow("form added by a 1 s timer")
        << QByteArray("@/timed\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;submit;go;\r\n")
        << QByteArray("Ann;\r\n") << 0 << QStringList{"/sent name=Ann go=Go"} << QByteArray();
}

void TestQuillanRunPages::theLastSubmitStepDecides()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, data);
    QFETCH(int, exitCode);
    QFETCH(QStringList, posts);
    QFETCH(QByteArray, errorLog);

    write("data.txt", data);
    const QString path = write("run.qls", script.replace('@', address("")));
    const QuillanRunProgram::Ended ended = m_program.run({"--page-timeout", "20", path});

    QVERIFY2(ended.exitCode == exitCode, ended.err.constData());
    QCOMPARE(postsOf(m_server), posts);
    QCOMPARE(readAllOf(m_program.errorLogPath(), QByteArray()), errorLog);
}

QTEST_GUILESS_MAIN(TestQuillanRunPages)

#include "tst_QuillanRunPages.moc"
