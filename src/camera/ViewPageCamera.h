#pragma once

#include "execution/page/PageCamera.h"

#include <QPointer>

#include <memory>

class QElapsedTimer;
class QWebEnginePage;
class QWebEngineView;
class QWebEngineView;

/// Pictures of a page from a view: the view that shows it in a window when there is one at the moment
/// of the picture, or else a view made for the moment and never shown on screen (the engine draws only
/// into views).
class ViewPageCamera : public PageCamera
{
public:
    /// How long a view made for a picture may take to get its first drawing of the page, and how long
    /// a window's view may take to draw the document that has just come.
    static constexpr int FirstDrawingMs = 2000;

    explicit ViewPageCamera(QWebEnginePage& page);
    /// For a BrowserSession: a camera of this kind for each page of its runs.
    static PageCamera::Maker maker();

    void takePicture(QObject* context, std::function<void(QImage)> done) override;

private:
    void pictureOnceDrawn(QWebEngineView* view, const QPointer<QObject>& target,
                          std::function<void(QImage)> done);
    void pictureFromOwnView(const QPointer<QObject>& target, std::function<void(QImage)> done);

    QPointer<QWebEnginePage> m_page;
    std::shared_ptr<QElapsedTimer> m_sinceLoad; ///< since the page's last load finished
};
