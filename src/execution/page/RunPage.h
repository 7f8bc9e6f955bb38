#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

class AnsweringPage;
class PageCamera;
class PageWaiter;
class WebEngineBrowser;

/// One more page for a run of several pages: an offscreen page in the default profile, which the run's
/// own page shares (cookies too), with its browser, its page waiter and, when its maker gives one, the
/// camera for the pictures of its failing pages.
struct RunPage
{
    RunPage(const QList<QByteArray>& trustedCertificates, int pageTimeoutSeconds);
    ~RunPage();
    RunPage(const RunPage&) = delete;
    RunPage& operator=(const RunPage&) = delete;

    // Declared in the order in which they use each other, so that they go in the reverse one.
    std::unique_ptr<AnsweringPage> page;
    std::unique_ptr<WebEngineBrowser> browser;
    std::unique_ptr<PageWaiter> waiter;
    std::unique_ptr<PageCamera> camera; ///< may be null: no pictures
};
