// Pictures of a page that no view shows, as the service takes them for its journal: the engine prints
// the page, and its first printed page is drawn.

#include "camera/PrintedPageCamera.h"
#include "execution/page/EngineSetup.h"
#include "execution/page/WebEngineBrowser.h"
#include "support/BannerPage.h"
#include "support/TestHttpServer.h"

#include <QColor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <optional>

class TestPrintedPageCamera : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picturesThePageAsItStands();
    void noPictureOnceThePageIsGone();

private:
    TestHttpServer m_server;
};

void TestPrintedPageCamera::initTestCase()
{
    // The server is a member, so one listening server answers for the whole test object; a failed
    // listen ends the run here, before a test asks it for a page.
    QVERIFY(m_server.listen());
    m_server.setPage("/banner", BannerPage::page);
}

void TestPrintedPageCamera::picturesThePageAsItStands()
{
    auto page = WebEngineBrowser::createOffscreenPage();
    // The spy is connected before the load starts, so the finished signal cannot slip by unseen.
    QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
    page->load(m_server.url("/banner"));
    QVERIFY(loaded.wait(20000));

    PrintedPageCamera camera(*page);
    std::optional<QImage> picture;
    camera.takePicture(this, [&picture](const QImage& image) { picture = image; });
    QVERIFY(!picture); // it comes from the engine, later
    // Waits five seconds beyond the camera's own print limit, so a slow print is decided by the
    // camera's limit and not by this one.
    QTRY_VERIFY_WITH_TIMEOUT(picture.has_value(), PrintedPageCamera::PrintLimitMs + 5000);

    // Reading through the optional is sound only after the wait above has seen it filled.
    QCOMPARE(picture->size(), PrintedPageCamera::PictureSize);
    QCOMPARE(QColor(picture->pixel(BannerPage::inBanner)), BannerPage::banner);
    QCOMPARE(QColor(picture->pixel(BannerPage::besideBanner)), QColor(Qt::white));
}

void TestPrintedPageCamera::noPictureOnceThePageIsGone()
{
    auto page = WebEngineBrowser::createOffscreenPage();
    PrintedPageCamera camera(*page);
    // The camera was built on a live page and outlives it. Asked afterwards, it must still call
    // back, with a null image, so that a caller waiting for the answer is not left hanging.
    page.reset();
    std::optional<QImage> picture;
    camera.takePicture(this, [&picture](const QImage& image) { picture = image; });
    QTRY_VERIFY(picture.has_value());
    QVERIFY(picture->isNull());
}

int main(int argc, char** argv)
{
    // Comes before the application object is constructed; keep that order.
    EngineSetup::prepare();
    QGuiApplication app(argc, argv);
    TestPrintedPageCamera test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PrintedPageCamera.moc"
