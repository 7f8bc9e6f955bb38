#include "execution/FormSending.h"

#include "execution/Browser.h"
#include "execution/ElementWait.h"
#include "execution/FormKey.h"
#include "execution/PageWaiter.h"

namespace FormSending {

Sending send(Browser& browser, PageWaiter& waiter, ElementWait& elementWait, const FormKey& form,
             const QString& button, const std::function<bool()>& cancelled, bool followOnceSent,
             QStringList* buttons)
{
    const auto sendNow = [&] {
        if (buttons) {
            const auto elements = browser.formElements(form);
            if (!elements)
                return false; // the miss says whether the form is there yet
            buttons->clear();
            for (const PageElement& element : *elements) {
                if (element.type == QLatin1String("submit"))
                    buttons->append(element.name);
            }
        }
        return browser.submitForm(form, button);
    };
    // Armed before the form goes out, so that a page that completes at once still ends the wait.
    waiter.setPageLoading(true);
    if (!elementWait.run(sendNow, cancelled)) {
        waiter.setPageLoading(false); // nothing was sent, so no page will come
        if (cancelled && cancelled())
            return {End::Cancelled, {}};
        return {End::NotThere, {}};
    }
    const PageWaiter::Wait wait = waiter.waitForSubmit(followOnceSent ? std::function<bool()>() : cancelled);
    switch (wait.end) {
    case PageWaiter::End::Completed:
        break;
    case PageWaiter::End::LoadFailed:
        return {End::LoadFailed, wait.detail};
    case PageWaiter::End::TimedOut:
        return {End::TimedOut, {}};
    case PageWaiter::End::NothingSent:
        return {End::NothingSent, {}};
    case PageWaiter::End::Cancelled:
        return {End::Cancelled, {}};
    }
    return {wait.pageStayed ? End::RequestAnswered : End::PageCame, {}};
}

} // namespace FormSending
