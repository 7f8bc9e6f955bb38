#pragma once

#include "execution/page/PageCamera.h"

#include <QPointer>

class QWebEnginePage;

/// Pictures of a page without any view: the engine prints the page, and its first printed page is
/// drawn. For programs that make no windows (the service); what it shows is the page as printed, which
/// most pages lay out as on screen.
class PrintedPageCamera : public PageCamera
{
public:
    /// Longest wait for the engine's printing.
    static constexpr int PrintLimitMs = 10000;

    explicit PrintedPageCamera(QWebEnginePage& page);
    /// For a BrowserSession: a camera of this kind for each page of its runs.
    static PageCamera::Maker maker();

    void takePicture(QObject* context, std::function<void(QImage)> done) override;

private:
    QPointer<QWebEnginePage> m_page;
};
