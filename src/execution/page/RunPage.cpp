/*
 * Wires an offscreen page to its browser and waiter, leaving the camera null for the caller to
 * set.
 */
#include "execution/page/RunPage.h"

#include "execution/page/AnsweringPage.h"
#include "execution/page/PageCamera.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/WebEngineBrowser.h"

RunPage::RunPage(const QList<QByteArray>& trustedCertificates, int pageTimeoutSeconds)
    : page(WebEngineBrowser::createOffscreenPage()), browser(std::make_unique<WebEngineBrowser>(page.get())),
      waiter(std::make_unique<PageWaiter>(*browser))
{
    browser->setTrustedCertificates(trustedCertificates);
    waiter->setTimeoutSeconds(pageTimeoutSeconds);
}

// Defaulted here because unique_ptr can only delete complete types, which the header merely
// forward-declares.
RunPage::~RunPage() = default;
