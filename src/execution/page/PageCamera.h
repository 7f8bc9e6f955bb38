#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

class QObject;
class QWebEnginePage;

/// Takes a picture of the page as a person would see it, for the journal. Whoever can draw the page
/// takes it: a window's view, a view made for the moment, or the engine's printing of the page.
class PageCamera
{
public:
    /// The size of a picture drawn for the journal alone, as quillan-run's window shows a page; a
    /// window's own view gives its own size.
    static constexpr QSize PictureSize{1000, 700};

    /// Makes the camera for a page that no view shows.
    using Maker = std::function<std::unique_ptr<PageCamera>(QWebEnginePage&)>;

    virtual ~PageCamera() = default;
    /// Takes a picture of the page as it stands now; `done` gets it, or a null image when none can be
    /// had. It comes once, bounded in time, unless `context` is gone first.
    virtual void takePicture(QObject* context, std::function<void(QImage)> done) = 0;
};
