// Pictures of a page that no window shows, as quillan-run takes them for its journal: a view made for
// the moment draws the page while the run's other pages go on.

#include "camera/ViewPageCamera.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "support/BannerPage.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

namespace {

// A page that is one colour all over looks like a view that has drawn nothing yet.
const QByteArray kPlainPage = R"(<!doctype html><body style="margin:0;background:#fff"></body>)";
// What a window showed before the failing page: another colour all over.
const QByteArray kEarlierPage = R"(<!doctype html><body style="margin:0;background:#d01010"></body>)";

} // namespace

class TestViewPageCamera : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picturesThePageWhileTheLoopGoesOn_data();
    void picturesThePageWhileTheLoopGoesOn();
    void noPictureOfAPageThatIsGone_data();
    void noPictureOfAPageThatIsGone();
    void aWindowsPictureShowsTheDocumentJustLoaded_data();
    void aWindowsPictureShowsTheDocumentJustLoaded();

private:
    std::unique_ptr<AnsweringPage> loadedPage(const QString& path);

    TestHttpServer m_server;
};

void TestViewPageCamera::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setPage("/banner", BannerPage::page);
    m_server.setPage("/plain", kPlainPage);
    m_server.setPage("/earlier", kEarlierPage);
}

std::unique_ptr<AnsweringPage> TestViewPageCamera::loadedPage(const QString& path)
{
    auto page = WebEngineBrowser::createOffscreenPage();
    QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
    page->load(m_server.url(path));
    if (!loaded.wait(20000))
        return {};
    return page;
}

void TestViewPageCamera::picturesThePageWhileTheLoopGoesOn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");

    QTest::newRow("a page with a banner: drawn in a moment") << "/banner" << false;
    QTest::newRow("a plain page: waited for up to the limit") << "/plain" << true;
}

void TestViewPageCamera::picturesThePageWhileTheLoopGoesOn()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);
    const auto page = loadedPage(path);
    QVERIFY(page);

    ViewPageCamera camera(*page);
    std::optional<QImage> picture;
    QElapsedTimer clock;
    clock.start();
    camera.takePicture(this, [&picture](const QImage& image) { picture = image; });
    // The picture comes later, from the loop that everything else runs on.
    QVERIFY(!picture);
    QTRY_VERIFY_WITH_TIMEOUT(picture.has_value(), ViewPageCamera::FirstDrawingMs + 5000);
    const qint64 took = clock.elapsed();

    QCOMPARE(picture->size(), ViewPageCamera::PictureSize);
    if (plain) {
        QVERIFY2(took >= ViewPageCamera::FirstDrawingMs && took < ViewPageCamera::FirstDrawingMs + 1500,
                 qPrintable(QString::number(took)));
        QCOMPARE(QColor(picture->pixel(500, 350)), QColor(Qt::white));
    } else {
        QVERIFY2(took < ViewPageCamera::FirstDrawingMs, qPrintable(QString::number(took)));
        QCOMPARE(QColor(picture->pixel(BannerPage::inBanner)), BannerPage::banner);
        QCOMPARE(QColor(picture->pixel(BannerPage::besideBanner)), QColor(Qt::white));
    }
}

void TestViewPageCamera::noPictureOfAPageThatIsGone_data()
{
    QTest::addColumn<bool>("whileDrawn");

    QTest::newRow("gone before the picture is asked for") << false;
    QTest::newRow("gone while its view draws it") << true;
}

void TestViewPageCamera::noPictureOfAPageThatIsGone()
{
    QFETCH(bool, whileDrawn);
    auto page = loadedPage("/plain");
    QVERIFY(page);

    ViewPageCamera camera(*page);
    if (!whileDrawn)
        page.reset();
    std::optional<QImage> picture;
    camera.takePicture(this, [&picture](const QImage& image) { picture = image; });
    if (whileDrawn) {
        QVERIFY(!picture);
        QTest::qWait(100);
        page.reset();
    }
    QTRY_VERIFY(picture.has_value());
    QVERIFY(picture->isNull());
}

void TestViewPageCamera::aWindowsPictureShowsTheDocumentJustLoaded_data()
{
    QTest::addColumn<bool>("hidden");

    QTest::newRow("the window is shown") << false;
    // Minimised into the tray: the engine draws nothing, and the view would show the page before.
    QTest::newRow("the window is hidden: no picture") << true;
}

void TestViewPageCamera::aWindowsPictureShowsTheDocumentJustLoaded()
{
    QFETCH(bool, hidden);
    // A record that fails the moment its page has loaded: the window's view may still show the page
    // before, until the engine has drawn the new one.
    AnsweringPage page;
    QWebEngineView view;
    view.resize(ViewPageCamera::PictureSize);
    view.setPage(&page);
    view.show();
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(m_server.url("/earlier"));
    QVERIFY(loaded.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(QColor(view.grab().toImage().pixel(600, 300)), QColor(0xd0, 0x10, 0x10), 5000);

    if (hidden)
        view.hide();

    ViewPageCamera camera(page);
    std::optional<QImage> picture;
    QElapsedTimer clock;
    connect(&page, &QWebEnginePage::loadFinished, this, [&] {
        clock.start();
        camera.takePicture(this, [&picture](const QImage& image) { picture = image; });
    });
    page.load(m_server.url("/banner"));
    QTRY_VERIFY_WITH_TIMEOUT(picture.has_value(), ViewPageCamera::FirstDrawingMs + 5000);

    if (hidden) {
        QVERIFY(picture->isNull());
        QVERIFY2(clock.elapsed() >= ViewPageCamera::FirstDrawingMs &&
                     clock.elapsed() < ViewPageCamera::FirstDrawingMs + 1500,
                 qPrintable(QString::number(clock.elapsed())));
        return;
    }
    QVERIFY(!picture->isNull());
    QCOMPARE(QColor(picture->pixel(BannerPage::inBanner)), BannerPage::banner);
    QCOMPARE(QColor(picture->pixel(BannerPage::besideBanner)), QColor(Qt::white));
}

int main(int argc, char** argv)
{
    EngineSetup::prepare();
    QApplication app(argc, argv);
    // The view made for a picture is a window of its own; its end is no reason to quit.
    app.setQuitOnLastWindowClosed(false);
    TestViewPageCamera test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ViewPageCamera.moc"
