#include "camera/ViewPageCamera.h"

#include "core/EventPump.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// A view shows its background alone until the engine's first drawing of the page arrives.
bool onlyBackground(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// Asked in a world of our own, so that the page's scripts see nothing. The second animation frame
// after asking starts only once the first has been drawn, and the first is of the document that is
// there now.
const QString kAskForTwoFrames = QStringLiteral(
    "window.quillanDrawn = false;"
    "requestAnimationFrame(() => requestAnimationFrame(() => { window.quillanDrawn = true; }));");
// Undefined once another document has come in its place.
const QString kWhetherDrawn = QStringLiteral("window.quillanDrawn");

} // namespace

ViewPageCamera::ViewPageCamera(QWebEnginePage& page)
    : m_page(&page), m_sinceLoad(std::make_shared<QElapsedTimer>())
{
    // Kept by the page, which may outlive the camera.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page,
                     [sinceLoad = m_sinceLoad] { sinceLoad->start(); });
}

PageCamera::Maker ViewPageCamera::maker()
{
    return [](QWebEnginePage& page) { return std::make_unique<ViewPageCamera>(page); };
}

void ViewPageCamera::takePicture(QObject* context, std::function<void(QImage)> done)
{
    const QPointer<QObject> target(context);
    // A page whose renderer died has nothing left to draw until its next load, and a view bound to it
    // then takes the engine down with it.
    if (!m_page || m_page->renderProcessPid() == 0) {
        if (target)
            done({});
        return;
    }
    // Looked for now: a window may show the page, or stop showing it, after the camera was made. It
    // draws the page whether shown or hidden now.
    QWebEngineView* const view = QWebEngineView::forPage(m_page);
    if (!view) {
        pictureFromOwnView(target, std::move(done));
        return;
    }
    pictureOnceDrawn(view, target, std::move(done));
}

void ViewPageCamera::pictureOnceDrawn(QWebEngineView* view, const QPointer<QObject>& target,
                                      std::function<void(QImage)> done)
{
    // The view goes on showing the page before until it gets the engine's drawing of the document
    // that came, and then may show a blank one first: a record that fails the moment its page has
    // loaded would get a picture of another page. No picture is better than that, when the document
    // is not drawn in time (a window hidden in the tray draws nothing) or another one takes its place.
    struct Waiting
    {
        QImage before;
        bool asking = false;
        bool over = false;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->before = view->grab().toImage();
    auto* tick = new QTimer(view);
    const QPointer<QWebEnginePage> page = m_page;
    const QPointer<QWebEngineView> shown(view);
    const QDeadlineTimer deadline{std::chrono::milliseconds(FirstDrawingMs)};
    // A document that came long enough ago has been shown by now, also when it looks like the page
    // before it (the same form shown again, a load that never came).
    const qint64 sinceLoad = m_sinceLoad->isValid() ? m_sinceLoad->elapsed() : FirstDrawingMs;
    const QDeadlineTimer shownByThen{std::max<qint64>(0, FirstDrawingMs - sinceLoad)};
    const auto finish = [waiting, tick, target, done = std::move(done)](QImage image) {
        if (waiting->over)
            return;
        waiting->over = true;
        tick->deleteLater();
        if (target)
            done(std::move(image));
    };
    const auto drawn = [waiting, shown, shownByThen, finish] {
        // A page plain all over looks like the blank drawing that the view may show first, and one that
        // looks like the page before looks like no drawing yet: either is taken once it has had the time.
        QImage image = shown->grab().toImage();
        if ((image != waiting->before && !onlyBackground(image)) || shownByThen.hasExpired())
            finish(std::move(image));
    };
    page->runJavaScript(kAskForTwoFrames, QWebEngineScript::ApplicationWorld);
    QObject::connect(tick, &QTimer::timeout, view, [waiting, page, shown, target, deadline, finish, drawn] {
        if (!page || !shown || !target) {
            finish({});
            return;
        }
        if (waiting->asking)
            return;
        waiting->asking = true;
        page->runJavaScript(kWhetherDrawn, QWebEngineScript::ApplicationWorld,
                            [waiting, shown, deadline, finish, drawn](const QVariant& answer) {
                                waiting->asking = false;
                                if (answer.toBool() && shown)
                                    drawn();
                                else if (!answer.isValid() || answer.isNull() || deadline.hasExpired())
                                    finish({});
                            });
    });
    EventPump::startWakeUp(*tick, std::chrono::milliseconds(20), true);
}

void ViewPageCamera::pictureFromOwnView(const QPointer<QObject>& target, std::function<void(QImage)> done)
{
    // The view is drawn into while the loop goes on, so that the run's other pages do not stand still
    // for it. It lives until its picture is taken, also when the camera goes first.
    auto* view = new QWebEngineView;
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(PictureSize);
    view->setPage(m_page);
    view->show();
    auto* tick = new QTimer(view);
    const QPointer<QWebEnginePage> page = m_page;
    // A page that is plain all over (a blank one) takes the whole time; any other is drawn in a moment.
    const QDeadlineTimer deadline{std::chrono::milliseconds(FirstDrawingMs)};
    QObject::connect(tick, &QTimer::timeout, view,
                     [view, tick, page, target, deadline, done = std::move(done)] {
                         QImage image;
                         if (page && target) {
                             image = view->grab().toImage();
                             if (onlyBackground(image) && !deadline.hasExpired())
                                 return;
                         }
                         tick->stop();
                         // The page goes back to being drawn by no view; it stays the runner's.
                         view->setPage(nullptr);
                         view->deleteLater();
                         if (target)
                             done(page ? std::move(image) : QImage());
                     });
    EventPump::startWakeUp(*tick, std::chrono::milliseconds(20), true);
}
