// quillan-run against sites that answer a record on their own page: an administration site that shows
// its form again with an error list, a signup form that marks a field, a form sent by the page's own
// request, an error page; a wiki that shows a protected page in place of its editor, and a site whose
// login address shows a search box once logged in. What the server stored, what the run said and where
// each record went.

#include "QuillanRunProgram.h"
#include "execution/journal/RunJournal.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// An administration site's add form as its framework draws it: a hidden token, rows of label and
// field, three buttons. Refused, it comes back with the values sent, a notice above and an error list
// in the row of the field; saved and kept open, with a success message in an alert.
QByteArray adminForm(const RecordedRequest& sent, const QByteArray& message, bool refused)
{
    QByteArray page = R"(<!doctype html><html><body><div id="content"><h1>Add person</h1>@MESSAGE@
<form method="post" id="person_form" novalidate><input type="hidden" name="csrfmiddlewaretoken" value="t1">
<div>@NOTE@<fieldset class="module aligned">
<div class="form-row field-name"><div><label for="id_name">Name:</label>
<input type="text" name="name" id="id_name" value="@NAME@" maxlength="100"></div></div>
<div class="form-row@ROW@ field-email">@ERRORS@<div><label for="id_email">Email:</label>
<input type="email" name="email" id="id_email" value="@EMAIL@"></div></div></fieldset>
<div class="submit-row"><input type="submit" value="Save" class="default" name="_save">
<input type="submit" value="Save and add another" name="_addanother">
<input type="submit" value="Save and continue editing" name="_continue"></div></div></form></div></body></html>)";
    page.replace("@NAME@", escaped(sent.value("name")));
    page.replace("@EMAIL@", escaped(sent.value("email")));
    page.replace("@MESSAGE@", message);
    page.replace("@NOTE@", refused ? R"(<p class="errornote">Please correct the error below.</p>)" : "");
    page.replace("@ROW@", refused ? " errors" : "");
    page.replace("@ERRORS@",
                 refused ? R"(<ul class="errorlist"><li>Enter a valid email address.</li></ul>)" : "");
    return page;
}

// A signup form that asks for a phone number only for some countries, and says so on the field it
// marks: a field that the script never fills.
QByteArray signupForm(const RecordedRequest& sent, bool refused)
{
    QByteArray page = R"(<!doctype html><h1>Sign up</h1><form name="signup" action="/signup" method="post">
<label>Name <input name="name" value="@NAME@"></label>
<label>Country <select name="country"><option>DE</option><option>US</option></select></label>
<label>Phone <input name="phone" @INVALID@></label><span id="phone-error" @HIDDEN@>A phone number is needed
for this country.</span><button type="submit" name="join" value="1">Join</button></form>)";
    page.replace("@NAME@", escaped(sent.value("name")));
    page.replace("@INVALID@", refused ? R"(aria-invalid="true" aria-errormessage="phone-error")" : "");
    page.replace("@HIDDEN@", refused ? "" : "hidden");
    return page;
}

// Sends its form by a request of its own and shows the server's answer beside the field, or clears
// the form for the next one.
const QByteArray FetchingForm = R"(<!doctype html><form id="f" action="/app/api" method="post">
<input name="name"><input name="email"><div class="invalid-feedback" id="problem" style="display: none"></div>
<button type="submit" name="save">Save</button></form><p id="saved"></p><script>
f.addEventListener('submit', function (e) {
  e.preventDefault();
  fetch('/app/api', {method: 'POST', body: new URLSearchParams(new FormData(f))})
    .then(function (r) { return r.json(); })
    .then(function (answer) {
      if (answer.error) { problem.textContent = answer.error; problem.style.display = 'block'; }
      else { f.reset(); saved.textContent = 'Saved'; }
    });
});
</script>)";

// A wiki: its login form, a box that opens a page's editor, and an editor that a protected page does
// not have.
const QByteArray WikiLogin = R"(<!doctype html><form name="userlogin" method="post" action="/wiki/login-post">
<input name="wpName"><input type="password" name="wpPassword">
<button type="submit" name="wploginattempt" value="Log in">Log in</button></form>)";
const QByteArray WikiCreate = R"(<!doctype html><p>Welcome, Admin.</p><form action="/wiki/edit" method="get">
<input name="title"><input type="submit" value="Create page"></form>)";
const QByteArray WikiProtected = R"(<!doctype html><h1>View source for Main Page</h1>
<p>You do not have permission to edit this page, for the following reason:</p>
<div class="permissions-errors"><p>This page has been protected to prevent editing.</p></div>
<textarea readonly>Main page text</textarea>)";

// A login form that is gone once logged in, where a search box then stands as form 0.
const QByteArray SiteLogin = R"(<!doctype html><body><script>
if (document.cookie.indexOf('session=') >= 0)
  document.body.insertAdjacentHTML('beforeend', '<form action="/site/search" method="post"><input name="q">' +
      '<input type="submit" name="go" value="Search"></form><p>You are logged in.</p>');
else
  document.body.insertAdjacentHTML('beforeend', '<form action="/site/session" method="post"><input name="user">' +
      '<input type="password" name="pw"><input type="submit" name="login" value="Log in"></form>');
</script></body>)";
const QByteArray SiteSession = R"(<!doctype html><script>document.cookie = 'session=1; path=/';</script>
<p>Welcome</p>)";
const QByteArray SiteNew = R"(<!doctype html><form action="/site/save" method="post"><input name="title">
<input type="submit" name="save" value="Save"></form>)";

} // namespace

class TestQuillanRunRefusals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void whatTheSiteDidDecides_data();
    void whatTheSiteDidDecides();

private:
    QByteArray address(const QString& path) const { return m_server.url(path).toString().toUtf8(); }

    TestHttpServer m_server;
    QuillanRunProgram m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_stored; ///< what the sites kept, in order
};

void TestQuillanRunRefusals::initTestCase()
{
    QVERIFY(m_server.listen());
    using Answer = TestHttpServer::PostAnswer;

    m_server.setPage("/admin/person/add/", adminForm({}, {}, false));
    m_server.setPage("/admin/person/",
                     R"(<!doctype html><ul class="messagelist"><li class="success">The person
was added successfully.</li></ul><table id="result_list"></table>)");
    m_server.setPostAnswer("/admin/person/add/", [this](const RecordedRequest& sent) -> Answer {
        if (!sent.value("email").contains('@'))
            return {200, adminForm(sent, {}, true), {}};
        m_stored.append(sent.value("name"));
        if (!sent.value("_continue").isNull())
            return {
                200,
                adminForm(sent,
                          R"(<ul class="messagelist"><li class="success alert alert-success" role="alert">The
person was added successfully. You may edit it again below.</li></ul>)",
                          false),
                {}};
        return {303, "<p>see other</p>", "/admin/person/"};
    });
    m_server.setPostAnswer("/admin/broken/", [this](const RecordedRequest& sent) -> Answer {
        if (!sent.value("email").contains('@'))
            return {500, R"(<!doctype html><div class="error"><h1>Server Error (500)</h1></div>)", {}};
        m_stored.append(sent.value("name"));
        return {303, "<p>see other</p>", "/admin/person/"};
    });
    m_server.setPage("/admin/broken/",
                     adminForm({}, {}, false).replace("<form ", R"(<form action="/admin/broken/" )"));

    m_server.setPage("/signup", signupForm({}, false));
    m_server.setPostAnswer("/signup", [this](const RecordedRequest& sent) -> Answer {
        if (sent.value("country") == "US" && sent.value("phone").isEmpty())
            return {200, signupForm(sent, true), {}};
        m_stored.append(sent.value("name"));
        return {200, "<!doctype html><p>Welcome aboard.</p>", {}};
    });

    m_server.setPage("/app/new", FetchingForm);
    m_server.setPostAnswer("/app/api", [this](const RecordedRequest& sent) -> Answer {
        if (!sent.value("email").contains('@'))
            return {200, R"({"error": "Enter a valid email address."})", {}};
        m_stored.append(sent.value("name"));
        return {200, "{}", {}};
    });

    m_server.setPage("/wiki/login", WikiLogin);
    m_server.setPostResponse("/wiki/login-post", WikiCreate);
    m_server.setPage("/wiki/create", WikiCreate);
    m_server.setPage("/wiki/edit", WikiProtected);

    m_server.setPage("/site/login", SiteLogin);
    m_server.setPostResponse("/site/session", SiteSession);
    m_server.setPage("/site/new", SiteNew);
    m_server.setPostAnswer("/site/save", [this](const RecordedRequest& sent) -> Answer {
        m_stored.append(sent.value("title"));
        return {200, "<!doctype html><p>Saved.</p>", {}};
    });
    m_server.setPostAnswer("/site/search", [this](const RecordedRequest& sent) -> Answer {
        m_stored.append("searched " + sent.value("q"));
        return {200, "<!doctype html><p>No results.</p>", {}};
    });
    QVERIFY(m_program.install());
}

void TestQuillanRunRefusals::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server.clear();
    m_stored.clear();
    QFile::remove(m_program.errorLogPath());
}

void TestQuillanRunRefusals::whatTheSiteDidDecides_data()
{
    QTest::addColumn<QByteArray>("script"); // "@" stands for the server's address
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QByteArray>("errorLog");
    QTest::addColumn<QByteArray>("err");           // "@" stands for the server's address
    QTest::addColumn<QStringList>("failedPasses"); // the journal's outcome of each, and which forms left

    const QByteArray admin =
        "@/admin/person/add/\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;email;email;={1}\r\n";
    const QByteArray people = "Ann;ann@example.org;\r\nBob;bob at example.org;\r\nCid;cid@example.org;\r\n";
    const QByteArray bob = "Bob;bob at example.org;\r\n";

    QTest::newRow("form shown again with an error list")
        << admin + ";submit;_save;\r\n;submit;_addanother;\r\n;submit;_continue;\r\n@/admin/person/add/\r\n"
        << people << 1 << QStringList{"Ann", "Cid"} << bob
        << QByteArray(
               "Pass 2, data file line 2, script line 5: refused by the site: Enter a valid email address. "
               "(the site answered and stored nothing: correct the record and send it again)\n")
        << QStringList{"refused by the site, its form left"};
    QTest::newRow("form shown again, saved, in a success alert")
        << admin + ";submit;_continue;\r\n@/admin/person/add/\r\n"
        << QByteArray("Ann;ann@example.org;\r\nCid;cid@example.org;\r\n") << 0 << QStringList{"Ann", "Cid"}
        << QByteArray() << QByteArray() << QStringList{};
    QTest::newRow("a field it never filled marked invalid")
        << QByteArray(
               "@/signup\r\nuse{data.txt|;}\r\nsignup;text;name;={0}\r\nsignup;select-one;country;={1}\r\n"
               "signup;submit;join;\r\n@/signup\r\n")
        << QByteArray("Ann;DE;\r\nBob;US;\r\n") << 1 << QStringList{"Ann"} << QByteArray("Bob;US;\r\n")
        << QByteArray(
               "Pass 2, data file line 2, script line 5: refused by the site: A phone number is needed for "
               "this country. (the site answered and stored nothing: correct the record and send it again)\n")
        << QStringList{"refused by the site, its form left"};
    QTest::newRow("form sent by the page's own request")
        << QByteArray(
               "@/app/new\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;text;email;={1}\r\n;submit;save;\r\n"
               "@/app/new\r\n")
        << people << 1 << QStringList{"Ann", "Cid"} << bob
        << QByteArray(
               "Pass 2, data file line 2, script line 5: refused by the site: Enter a valid email address. "
               "(the site answered and stored nothing: correct the record and send it again)\n")
        << QStringList{"refused by the site, its form left"};
    QTest::newRow("error page in place of the form")
        << QByteArray("@/admin/broken/\r\nuse{data.txt|;}\r\n;text;name;={0}\r\n;email;email;={1}\r\n"
                      ";submit;_save;\r\n@/admin/broken/\r\n")
        << people << 1 << QStringList{"Ann", "Cid"} << bob
        << QByteArray(
               "Pass 2, data file line 2, script line 5: did not go through: the page after sending could "
               "not be loaded: @/admin/broken/: HTTP 500 (the form left the browser: sent, the answer "
               "failed)\n")
        << QStringList{"did not go through, its form left"};
    QTest::newRow("protected page after a login and a create box")
        << QByteArray("@/wiki/login\r\nuse{data.txt|;}\r\n;text;wpName;={0}\r\n;password;wpPassword;={1}\r\n"
                      ";submit;wploginattempt;\r\n@/wiki/create\r\n;text;title;={2}\r\n;submit;;\r\n"
                      "editform;textarea;wpTextbox1;={3}\r\neditform;submit;wpSave;\r\n@/wiki/login\r\n")
        << QByteArray("Admin;secret;Main Page;Hello;\r\n") << 1 << QStringList{}
        << QByteArray("Admin;secret;Main Page;Hello;\r\n")
        << QByteArray(
               "Pass 1, data file line 1, script line 10: did not go through: the form to send, with its "
               "button \"wpSave\", is not on the page (the form never left the browser; an earlier form of "
               "this pass did)\n")
        << QStringList{"did not go through, an earlier form left"};
    QTest::newRow("search box where the login form was")
        << QByteArray("@/site/login\r\nuse{data.txt|;}\r\n;text;user;={0}\r\n;password;pw;={1}\r\n"
                      ";submit;login;\r\n@/site/new\r\n;text;title;={2}\r\n;submit;save;\r\n@/site/login\r\n")
        << QByteArray("admin;secret;A;\r\nadmin;secret;B;\r\nadmin;secret;C;\r\n") << 0
        << QStringList{"A", "B", "C"} << QByteArray() << QByteArray() << QStringList{};
}

void TestQuillanRunRefusals::whatTheSiteDidDecides()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, data);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stored);
    QFETCH(QByteArray, errorLog);
    QFETCH(QByteArray, err);
    QFETCH(QStringList, failedPasses);

    const QString dataPath = writeIn(m_dir->path(), "data.txt", data);
    const QString path = writeIn(m_dir->path(), "run.qls", script.replace('@', address("")));
    const QString journal = m_dir->filePath("journal.jsonl");
    const QuillanRunProgram::Ended ended =
        m_program.run({"--page-timeout", "20", "--records", "-1", "--journal", journal, path});

    QVERIFY2(ended.exitCode == exitCode, ended.err.constData());
    QCOMPARE(m_stored, stored);
    QCOMPARE(ended.err, err.replace('@', address("")));
    // Every record went through or is in "error.txt": none stays, none is lost.
    QCOMPARE(readAllOf(m_program.errorLogPath(), QByteArray()), errorLog);
    QCOMPARE(readAllOf(dataPath), QByteArray("\r\n"));
    QStringList failed;
    for (const QJsonObject& line : RunJournal::read(journal)) {
        const QString outcome = line.value(QLatin1String(JournalField::Outcome)).toString();
        if (line.value(QLatin1String(JournalField::Kind)).toString() != "pass" || outcome == "went through")
            continue;
        failed.append(outcome + (line.value(QLatin1String(JournalField::FormLeft)).toBool()
                                     ? ", its form left"
                                 : line.value(QLatin1String(JournalField::EarlierFormLeft)).toBool()
                                     ? ", an earlier form left"
                                     : ""));
    }
    QCOMPARE(failed, failedPasses);

    // The day's report says the same of each.
    const QuillanRunProgram::Ended report = m_program.run({"--report", "--journal", journal});
    QCOMPARE(report.exitCode, 0);
    for (const QString& pass : failedPasses) {
        const QByteArray said =
            pass.startsWith("refused by the site")
                ? "the site answered and stored nothing: correct the record and send it again"
            : pass.endsWith("its form left")
                ? "the form left the browser: sent, the answer failed"
                : "the form never left the browser; an earlier form of this pass did";
        QVERIFY2(report.out.contains(said), said.constData());
    }
}

QTEST_GUILESS_MAIN(TestQuillanRunRefusals)
#include "tst_QuillanRunRefusals.moc"
