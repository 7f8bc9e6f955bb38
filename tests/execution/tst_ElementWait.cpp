// Waiting for forms, fields and links that a page builds late, on the real engine: how long a step
// waits on a page still being built, on one that is done, and on one that never stops changing.

#include "execution/ElementWait.h"
#include "execution/EngineSetup.h"
#include "execution/WebEngineBrowser.h"
#include "support/PageEvaluation.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray StaticPage = R"(<!DOCTYPE html><form><input name="here"></form>)";

// Its clock changes the page every 100 ms, for ever.
const QByteArray ChangingPage = R"(<!DOCTYPE html><form><input name="here"></form><p id="clock"></p>
<script>setInterval(function () { clock.textContent = Date.now(); }, 100);</script>)";

// Shows that it is loading, then builds its form and link a second after its load, as pages do that
// fetch what they show.
const QByteArray LatePage = R"(<!DOCTYPE html><p id="state">Loading</p><script>
var dots = setInterval(function () { state.textContent += '.'; }, 100);
setTimeout(function () {
  clearInterval(dots);
  state.textContent = 'Ready';
  document.body.insertAdjacentHTML('beforeend', '<form><input name="late"></form><a href="/static">on</a>');
}, 1000);
</script>)";

} // namespace

class TestElementWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void waitsWhileThePageChanges_data();
    void waitsWhileThePageChanges();
    void limitsFromText_data();
    void limitsFromText();

private:
    bool open(const QString& path);

    TestHttpServer m_server;
    std::unique_ptr<AnsweringPage> m_page;
    std::unique_ptr<WebEngineBrowser> m_browser;
};

void TestElementWait::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/static", StaticPage);
    m_server.setPage("/changing", ChangingPage);
    m_server.setPage("/late", LatePage);
    m_page = WebEngineBrowser::createOffscreenPage();
    m_browser = std::make_unique<WebEngineBrowser>(m_page.get());
}

bool TestElementWait::open(const QString& path)
{
    QSignalSpy completed(m_browser.get(), &Browser::documentComplete);
    return m_browser->navigate(m_server.url(path).toString()) && completed.wait();
}

void TestElementWait::waitsWhileThePageChanges_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("before"); // what happens between the load and the step
    QTest::addColumn<QString>("step");   // setValue on an element, or clickLink
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    QTest::newRow("there: at once") << "/static"
                                    << ""
                                    << "setValue"
                                    << "here" << 5000 << true << 0 << 300;
    QTest::newRow("missing, page just changed: half a second") << "/static"
                                                               << "change"
                                                               << "setValue"
                                                               << "nosuch" << 5000 << false << 400 << 1000;
    QTest::newRow("missing, page settled: at once") << "/static"
                                                    << "settle"
                                                    << "setValue"
                                                    << "nosuch" << 5000 << false << 0 << 150;
    QTest::newRow("missing, page never still: the limit") << "/changing"
                                                          << ""
                                                          << "setValue"
                                                          << "nosuch" << 1500 << false << 1500 << 2200;
    QTest::newRow("waiting off") << "/changing"
                                 << ""
                                 << "setValue"
                                 << "nosuch" << 0 << false << 0 << 150;
    QTest::newRow("refused, not missing: at once") << "/changing"
                                                   << ""
                                                   << "selectOne"
                                                   << "here" << 5000 << false << 0 << 150;
    QTest::newRow("field built a second after the load") << "/late"
                                                         << ""
                                                         << "setValue"
                                                         << "late" << 5000 << true << 900 << 1800;
    QTest::newRow("link built a second after the load") << "/late"
                                                        << ""
                                                        << "clickLink"
                                                        << "" << 5000 << true << 900 << 1800;
}

void TestElementWait::waitsWhileThePageChanges()
{
    QFETCH(QString, page);
    QFETCH(QString, before);
    QFETCH(QString, step);
    QFETCH(QString, element);
    QFETCH(int, limitMs);
    QFETCH(bool, done);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    ElementWait wait(*m_browser);
    wait.setLimitMs(limitMs);
    const FormKey form = FormKey::atPosition(0);
    const auto act = [&] {
        if (step == "clickLink")
            return m_browser->clickLink(0);
        if (step == "selectOne")
            return m_browser->selectOne(form, element, "x", std::nullopt);
        return m_browser->setValue(form, element, "x");
    };
    QVERIFY(open(page));
    if (before == "change")
        evaluateInPage(*m_page, "document.body.appendChild(document.createElement('p')); true");
    else if (before == "settle")
        wait.run(act); // a first miss waits until the page is still

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(wait.run(act), done);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
}

void TestElementWait::limitsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limitMs"); // -1: not a limit
    QTest::newRow("seconds") << "5" << 5000;
    QTest::newRow("fraction") << " 0.25 " << 250;
    QTest::newRow("zero: off") << "0" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("comma") << "0,5" << -1;
    QTest::newRow("word") << "soon" << -1;
}

void TestElementWait::limitsFromText()
{
    QFETCH(QString, text);
    QFETCH(int, limitMs);
    QCOMPARE(ElementWait::limitFromText(text).value_or(-1), limitMs);
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestElementWait test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ElementWait.moc"
