#pragma once

#include <QImage>

/// Takes a picture of the page as a person would see it. The engine draws pages only into views, so
/// the picture is taken by whoever can have one (a window, or a program that may make one for the
/// moment); a run without one keeps no pictures.
class PageCamera
{
public:
    virtual ~PageCamera() = default;
    /// The page as it stands now; null when no picture can be had.
    virtual QImage picture() = 0;
};
