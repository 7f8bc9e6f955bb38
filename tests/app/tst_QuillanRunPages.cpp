// quillan-run on pages as real sites build them: dialogs, a page with unsaved changes, a link as the
// script's last line, a form that the page builds late, and a console that must stay off stderr.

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

QTEST_GUILESS_MAIN(TestQuillanRunPages)

#include "tst_QuillanRunPages.moc"
