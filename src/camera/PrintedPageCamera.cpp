/*
 * Has the engine print the page to PDF and draws the first printed page as an image. takePicture()
 * only starts the printing; the PDF, the time limit, a dead renderer or a missing page then leads
 * to one shared answer, and the first to come wins. All but the PDF give a null image.
 */
#include "camera/PrintedPageCamera.h"

#include "core/TimeLimit.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

namespace {

QImage firstPage(const QByteArray& pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // Declared after the buffer it reads from, so that it is destroyed first.
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    return document.render(0, PrintedPageCamera::PictureSize);
}

} // namespace

PrintedPageCamera::PrintedPageCamera(QWebEnginePage& page) : m_page(&page) {}

PageCamera::Maker PrintedPageCamera::maker()
{
    return [](QWebEnginePage& page) { return std::make_unique<PrintedPageCamera>(page); };
}

void PrintedPageCamera::takePicture(QObject* context, std::function<void(QImage)> done)
{
    // The picture lives in its holder until it is taken or given up; the engine's answer may come
    // after that, or never.
    struct Taking
    {
        bool answered = false;
        QPointer<QObject> holder;
    };
    auto taking = std::make_shared<Taking>();
    // A child of the context: if that goes first, the timer and connections go too and `done` is
    // never called.
    auto* holder = new QObject(context);
    taking->holder = holder;
    const auto answer = [taking, done = std::move(done)](const QImage& image) {
        if (taking->answered || !taking->holder)
            return;
        // deleteLater() leaves the holder alive until the event loop runs, so this flag is what
        // stops a second answer.
        taking->answered = true;
        taking->holder->deleteLater();
        done(image);
    };
    if (!m_page) {
        // Answered from the event loop, so that `done` does not run before takePicture() returns.
        QTimer::singleShot(0, holder, [answer] { answer({}); });
        return;
    }
    auto* limit = new TimeLimit(holder);
    QObject::connect(limit, &TimeLimit::passed, holder, [answer] { answer({}); });
    limit->start(std::chrono::milliseconds(PrintLimitMs));
    QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, holder, [answer] { answer({}); });
    // One printed page of the picture's size, 96 dots to the inch as the screen is drawn.
    const QPageSize size(QSizeF(PictureSize.width() * 72.0 / 96.0, PictureSize.height() * 72.0 / 96.0),
                         QPageSize::Point);
    const QPointer<QObject> alive(holder);
    m_page->printToPdf(
        [answer, alive](const QByteArray& pdf) {
            // A PDF that comes after the answer is not drawn once the holder is gone.
            if (alive)
                answer(firstPage(pdf));
        },
        QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
}
