/*
 * Builds an offscreen page, the browser on it and the waiter on that browser; each needs the one
 * before, so the members must be declared in that order.
 */
#include "execution/RunPage.h"

#include "execution/AnsweringPage.h"
#include "execution/PageCamera.h"
#include "execution/PageWaiter.h"
#include "execution/WebEngineBrowser.h"

RunPage::RunPage(const QList<QByteArray>& trustedCertificates, int pageTimeoutSeconds)
    : page(WebEngineBrowser::createOffscreenPage()), browser(std::make_unique<WebEngineBrowser>(page.get())),
      waiter(std::make_unique<PageWaiter>(*browser))
{
    browser->setTrustedCertificates(trustedCertificates);
    waiter->setTimeoutSeconds(pageTimeoutSeconds);
}

RunPage::~RunPage() = default;
