#pragma once

#include <QImage>

#include <functional>

class QObject;

/// Takes a picture of the page as a person would see it, for the journal. Whoever can draw the page
/// takes it: a window's view, a view made for the moment, or the engine's printing of the page.
class PageCamera
{
public:
    virtual ~PageCamera() = default;
    /// Takes a picture of the page as it stands now; `done` gets it, or a null image when none can be
    /// had. It comes once, bounded in time, unless `context` is gone first.
    virtual void takePicture(QObject* context, std::function<void(QImage)> done) = 0;
};
