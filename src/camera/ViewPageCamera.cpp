#include "camera/ViewPageCamera.h"

#include "core/EventPump.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QWebEnginePage>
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

} // namespace

ViewPageCamera::ViewPageCamera(QWebEnginePage& page) : m_page(&page) {}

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
    QImage image = view->grab().toImage();
    if (target)
        done(std::move(image));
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
