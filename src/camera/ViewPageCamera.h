#pragma once

#include "execution/page/PageCamera.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineView;

/// Pictures of a page from a view: the window's view that shows it, or, for a page without a window, a
/// view made for the moment and never shown on screen (the engine draws only into views).
class ViewPageCamera : public PageCamera
{
public:
    /// How long a view made for a picture may take to get its first drawing of the page.
    static constexpr int FirstDrawingMs = 2000;

    /// `view` shows `page` in a window (it draws the page whether shown or hidden now); null for a page
    /// that no view shows.
    explicit ViewPageCamera(QWebEnginePage& page, QWebEngineView* view = nullptr);

    void takePicture(QObject* context, std::function<void(QImage)> done) override;

private:
    void pictureFromOwnView(const QPointer<QObject>& target, std::function<void(QImage)> done);

    QPointer<QWebEnginePage> m_page;
    QPointer<QWebEngineView> m_view;
};
