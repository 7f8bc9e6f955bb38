// Recording in the main window: a person fills in the pages once, by keys and clicks sent to the page's
// view, and the script list holds what they did; the script then runs over the typed values as its
// record and sends what the person sent. The real engine offscreen, the tests' HTTP server recording
// what every form sent.

#include "TestProgram.h"
#include "core/EventPump.h"
#include "execution/page/EngineSetup.h"
#include "support/FileBytes.h"
#include "support/RunToEnd.h"
#include "support/SettingsFile.h"
#include "support/TestHttpServer.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

namespace {

const QByteArray SignUpPage = R"(<!DOCTYPE html><body style="margin:0">
<form name="signup" action="/sent" method="post">
<input name="user" style="display:block;width:200px;height:24px">
<input type="password" name="pw" style="display:block;width:200px;height:24px">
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
f.user.addEventListener('input', function () { f.slug.value = f.user.value.toLowerCase(); });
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
const QByteArray SecondStepPage =
    R"(<!DOCTYPE html><body style="margin:0"><form name="two" action="/sent" method="post">
<input name="city" style="display:block;width:200px;height:24px">
<input type="submit" name="done" value="Done" style="display:block;width:100px;height:30px"></form></body>)";

const QByteArray SentPage = "<!DOCTYPE html><p>Thank you</p>";

QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

class TestForm1Recording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void whatIsRecordedIsWhatRunsSend_data();
    void whatIsRecordedIsWhatRunsSend();
    void aRunEndsTheRecording();

private:
    QWidget* pageInput() const { return m_program->control<QWebEngineView>("WebBrowser1")->focusProxy(); }
    bool pageHas(const QString& selector);
    QPoint centreOf(const QString& selector);
    void act(const QString& action);
    QStringList scriptLines() const;

    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestProgram> m_program;
};

void TestForm1Recording::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/signup"), SignUpPage);
    m_server.setPage(QStringLiteral("/late"), LatePage);
    m_server.setPage(QStringLiteral("/fields.json"), R"(["first", "last"])", "application/json");
    m_server.setPage(QStringLiteral("/first"), FirstStepPage);
    m_server.setPostResponse(QStringLiteral("/second"), SecondStepPage);
    m_server.setPostResponse(QStringLiteral("/sent"), SentPage);
}

void TestForm1Recording::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SettingsFile::path() = m_dir->filePath(QStringLiteral("Quillan.ini"));
    m_server.clear();
    m_program = std::make_unique<TestProgram>(SettingsFile::path(), true,
                                              RunEnvironment{m_dir->path(), m_dir->path()});
    m_program->form.start();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->form));
}

void TestForm1Recording::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

bool TestForm1Recording::pageHas(const QString& selector)
{
    return EventPump::await<QVariant>([&](auto answer) {
               m_program->session.page()->runJavaScript(
                   QStringLiteral("document.querySelector(%1) !== null").arg(jsonString(selector)),
                   [answer](const QVariant& value) { answer(value); });
           })
        .toBool();
}

QPoint TestForm1Recording::centreOf(const QString& selector)
{
    const QVariantList centre =
        EventPump::await<QVariant>([&](auto answer) {
            m_program->session.page()->runJavaScript(
                QStringLiteral("(function(){var r=document.querySelector(%1).getBoundingClientRect();"
                               "return [r.x+r.width/2,r.y+r.height/2];})()")
                    .arg(jsonString(selector)),
                [answer](const QVariant& value) { answer(value); });
        }).toList();
    return centre.size() == 2 ? QPoint(int(centre.at(0).toDouble()), int(centre.at(1).toDouble())) : QPoint();
}

/// One thing the person does: "open ADDRESS" (typed into the address bar), "click SELECTOR" (once the
/// page shows it, and long enough after its load for a person to find it), "type TEXT", "key NAME".
void TestForm1Recording::act(const QString& action)
{
    const QString verb = action.section(QLatin1Char(' '), 0, 0);
    const QString rest = action.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("open")) {
        auto* address = m_program->control<QLineEdit>("Text1");
        QSignalSpy loaded(m_program->session.page(), &QWebEnginePage::loadFinished);
        address->setText(m_server.url(rest).toString());
        QTest::keyClick(address, Qt::Key_Return);
        QVERIFY(loaded.wait(20000));
    } else if (verb == QLatin1String("click")) {
        QTRY_VERIFY_WITH_TIMEOUT(pageHas(rest), 10000);
        QTest::qWait(200);
        QTest::mouseClick(pageInput(), Qt::LeftButton, {}, centreOf(rest));
    } else if (verb == QLatin1String("type")) {
        QTest::keyClicks(pageInput(), rest);
    } else if (verb == QLatin1String("key")) {
        QTest::keyClick(pageInput(), rest == QLatin1String("Tab") ? Qt::Key_Tab : Qt::Key_Down);
    }
}

QStringList TestForm1Recording::scriptLines() const
{
    const QAbstractItemModel* model = m_program->control<QListView>("List3")->model();
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row)
        lines.append(model->index(row, 0).data().toString());
    return lines;
}

void TestForm1Recording::whatIsRecordedIsWhatRunsSend_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("lines"); // %1: the server's address
    QTest::addColumn<QByteArray>("record");

    QTest::newRow("a form with Save and Preview, every kind of field")
        << QStringList{"open /signup",     "click [name=user]", "type Ada",
                       "key Tab",          "type s3cret",       "key Tab",
                       "key Down",         "click [name=news]", "click [name=size][value=m]",
                       "click [name=save]"}
        << QStringList{"%1/signup",
                       "signup;text;user;={0}",
                       "signup;password;pw;={1}",
                       "signup;select-one;country;=France",
                       "signup;checkbox;news;=1",
                       "signup;radio;size;=1",
                       "signup;submit;save;"}
        << QByteArray("Ada;s3cret;\r\n");
    QTest::newRow("a form built after a fetch, without a name")
        << QStringList{"open /late", "click [name=first]", "type Grace",
                       "key Tab",    "type Hopper",        "click [name=go]"}
        << QStringList{"%1/late", ";text;first;={0}", ";text;last;={1}", ";submit;go;"}
        << QByteArray("Grace;Hopper;\r\n");
    QTest::newRow("two pages") << QStringList{"open /first",       "click [name=email]", "type a@example.org",
                                              "click [name=next]", "click [name=city]",  "type Berlin",
                                              "click [name=done]"}
                               << QStringList{"%1/first", "one;text;email;={0}", "one;submit;next;",
                                              "two;text;city;={1}", "two;submit;done;"}
                               << QByteArray("a@example.org;Berlin;\r\n");
}

void TestForm1Recording::whatIsRecordedIsWhatRunsSend()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, record);
    const QString server = m_server.url(QString()).toString();
    for (QString& line : lines)
        line.replace(QLatin1String("%1"), server);
    auto* sign = m_program->form.findChild<QLabel*>(QStringLiteral("RecordingSign"));
    QVERIFY(sign && !sign->isVisible());

    QTest::keyClick(&m_program->form, Qt::Key_F9);
    QVERIFY(sign->isVisible());
    for (const QString& action : actions)
        act(action);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.countFor("POST", QStringLiteral("/sent")), 1, 10000);
    QTRY_COMPARE(scriptLines(), lines);
    QTest::keyClick(&m_program->form, Qt::Key_F9);
    QVERIFY(!sign->isVisible());
    const QList<RecordedRequest> recorded = m_server.requests();
    m_server.clear();

    // Run over the typed values as a record: the site gets what the person sent.
    QStringList script = lines;
    script.insert(1, QStringLiteral("use{data.txt|;}"));
    QVERIFY(writeWhole(m_dir->filePath("data.txt"), record));
    QVERIFY(writeWhole(m_dir->filePath("run.qls"), script.join(QLatin1String("\r\n")).toUtf8() + "\r\n"));
    const RunResult result = runToEnd(m_program->session, RunRequest{m_dir->filePath("run.qls")});
    for (const QString& f : QDir(m_dir->path()).entryList(QDir::Files)) qWarning() << f << readAllOf(m_dir->filePath(f)).left(3000);
    for (const QString& f : QDir(m_dir->path()).entryList(QDir::Dirs|QDir::NoDotAndDotDot)) qWarning() << "dir" << f << QDir(m_dir->filePath(f)).entryList() << readAllOf(m_dir->filePath(f + "/2024-01-07.jsonl")).left(4000);
    QVERIFY2(result.sent == 1, qPrintable(QString::fromUtf8(readAllOf(m_dir->filePath("error.txt")))));
    const auto posts = [](const QList<RecordedRequest>& requests) {
        QStringList sent;
        for (const RecordedRequest& request : requests) {
            if (request.method == "POST")
                sent.append(request.path + QLatin1Char('?') + QString::fromUtf8(request.body));
        }
        return sent;
    };
    QCOMPARE(posts(m_server.requests()), posts(recorded));
}

void TestForm1Recording::aRunEndsTheRecording()
{
    QVERIFY(writeWhole(m_dir->filePath("run.qls"), m_server.url("/signup").toString().toUtf8() + "\r\n"));
    auto* record = m_program->form.findChild<QAction*>(QStringLiteral("RecordInput"));
    QVERIFY(record);
    record->trigger();
    QVERIFY(m_program->session.page() && m_program->form.findChild<QLabel*>("RecordingSign")->isVisible());

    runToEnd(m_program->session, RunRequest{m_dir->filePath("run.qls")});

    QVERIFY(!record->isChecked());
    QVERIFY(!m_program->form.findChild<QLabel*>("RecordingSign")->isVisible());
    QVERIFY(scriptLines().isEmpty());
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    TestForm1Recording test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Form1Recording.moc"
