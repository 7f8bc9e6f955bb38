#include "execution/page/WebEngineBrowser.h"

#include "core/EventPump.h"
#include "core/TimeLimit.h"
#include "execution/page/AnsweringPage.h"
#include "execution/page/CertificateTrust.h"
#include "execution/page/FailureWords.h"
#include "execution/page/PageRequestWatch.h"
#include "execution/page/PageScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcBrowser, "quillan.browser", QtWarningMsg)

// What a failed load says about itself, in words short enough for a message line.
QString loadError(const QWebEngineLoadingInfo& info)
{
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return QStringLiteral("HTTP %1").arg(info.errorCode());
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::InternalErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::FtpErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::NoErrorDomain:
        break;
    }
    return FailureWords::networkError(info.errorCode(), info.errorString());
}

// Every document of the page notes when it last changed and what it still waits for, for operations
// that find nothing to tell a page still being built from one that is done. What the page is waiting
// for can only be seen from its own world.
void installPageWatch(QWebEnginePage& page)
{
    const QString name = QStringLiteral("quillan-pending-watch");
    if (!page.scripts().find(name).isEmpty())
        return;
    QWebEngineScript pending;
    pending.setName(name);
    pending.setSourceCode(PageScripts::pendingWatch());
    pending.setWorldId(QWebEngineScript::MainWorld);
    pending.setInjectionPoint(QWebEngineScript::DocumentCreation);
    pending.setRunsOnSubFrames(false);
    page.scripts().insert(pending);
}

QStringList toStringList(const QVariant& list)
{
    QStringList strings;
    for (const QVariant& item : list.toList())
        strings.append(item.toString());
    return strings;
}

} // namespace

const QString WebEngineBrowser::LoadingText = QStringLiteral("Loading page...");
const QString WebEngineBrowser::DoneText = QStringLiteral("Done");
const QString WebEngineBrowser::FailedText = QStringLiteral("Page could not be loaded");

WebEngineBrowser::WebEngineBrowser(AnsweringPage* page, QObject* parent) : Browser(parent), m_page(page)
{
    m_clock.start();
    if (!page)
        return;
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::onLoadingChanged);
    connect(page, &QWebEnginePage::linkHovered, this, &WebEngineBrowser::onLinkHovered);
    connect(page, &QWebEnginePage::navigationRequested, this, &WebEngineBrowser::onNavigationRequested);
    connect(page, &AnsweringPage::dialogAnswered, this, &Browser::dialogAnswered);
    connect(page, &QWebEnginePage::certificateError, this, &WebEngineBrowser::onCertificateError);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &WebEngineBrowser::onRendererEnded);
    installPageWatch(*page);
    m_requestWatch = std::make_unique<PageRequestWatch>([this](const QUrl& url, const QByteArray& method) {
        // A form's data travels in a body; a GET beside it is a look-up or a poll of the page's own.
        if (method == "GET" || method == "HEAD")
            return;
        m_pageRequests.append(url.adjusted(QUrl::RemoveFragment));
        Q_EMIT pageRequestStarted();
    });
}

WebEngineBrowser::~WebEngineBrowser()
{
    // The page may outlive this browser; it must not call a watch that is gone.
    watchPageRequests(false);
}

void WebEngineBrowser::watchPageRequests(bool watch)
{
    // Seeing a request holds it up until the window's thread has looked at it: only while a sent form
    // may be sent by the page's own request, not for every page and picture.
    if (m_page && watch != m_watchingRequests)
        m_page->setUrlRequestInterceptor(watch ? m_requestWatch.get() : nullptr);
    m_watchingRequests = watch;
}

void WebEngineBrowser::onNavigationRequested(QWebEngineNavigationRequest& request)
{
    if (!request.isMainFrame() || request.navigationType() == QWebEngineNavigationRequest::RedirectNavigation)
        return;
    // The page is moving on: the form went out by navigation, not by a request of the page's own.
    watchPageRequests(false);
    m_navigatingTo = request.url();
    Q_EMIT navigationStarted(m_navigations.begun(request.navigationType(), request.url(), m_clock.elapsed()));
}

void WebEngineBrowser::onCertificateError(const QWebEngineCertificateError& error)
{
    // A copy answers for the same error.
    QWebEngineCertificateError answer = error;
    const QList<QSslCertificate> chain = error.certificateChain();
    const QByteArray fingerprint =
        chain.isEmpty() ? QByteArray() : CertificateTrust::fingerprintOf(chain.first());
    // Only the site's own certificate, and only for an error that a browser lets a person pass: one the
    // engine holds to be final stays refused whatever the fingerprint.
    if (error.isOverridable() && !fingerprint.isEmpty() && m_trustedCertificates.contains(fingerprint)) {
        answer.acceptCertificate();
        return;
    }
    m_refusedCertificateUrl = error.url();
    m_refusedCertificate = fingerprint.isEmpty() ? QString()
                                                 : QStringLiteral("certificate SHA-256 %1 not trusted")
                                                       .arg(CertificateTrust::fingerprintText(fingerprint));
    answer.rejectCertificate();
}

void WebEngineBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_reactionMark.reset(); // the next document numbers its reactions afresh
        m_rendererEnded.clear();
        setLoadingText(LoadingText);
        return;
    }
    m_navigatingTo.clear();
    m_lastLoad.url = info.url().toString();
    m_lastLoad.error.clear();
    m_lastLoad.noConnection = false;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        m_lastLoad.end = PageLoad::End::Loaded;
    } else {
        m_lastLoad.end = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ? PageLoad::End::Stopped
                                                                                   : PageLoad::End::Failed;
        // A load that the renderer's end broke off gives no reason of its own.
        const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
        m_lastLoad.error =
            info.errorCode() == 0 && !m_rendererEnded.isEmpty() ? m_rendererEnded : loadError(info);
        m_lastLoad.noConnection = !http && FailureWords::madeNoConnection(info.errorCode());
        if (!m_refusedCertificate.isEmpty() &&
            info.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery) ==
                m_refusedCertificateUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery))
            m_lastLoad.error += QStringLiteral(": ") + m_refusedCertificate;
    }
    setLoadingText(m_lastLoad.end == PageLoad::End::Loaded ? DoneText : FailedText);
    // A failed load is a completed document too: whoever waits for the page must stop waiting.
    Q_EMIT documentComplete();
}

void WebEngineBrowser::onRendererEnded(int status, int exitCode)
{
    // The page is gone with its renderer, and no load may ever end: whoever waits for a page must
    // stop waiting, and learn why.
    m_rendererEnded = FailureWords::rendererEnded(status, exitCode);
    m_lastLoad.end = PageLoad::End::Failed;
    // A page on its way somewhere (the answer to a form) is named by where it was going, as a load that
    // fails is.
    m_lastLoad.url = m_navigatingTo.isEmpty() ? locationUrl() : m_navigatingTo.toString();
    m_lastLoad.error = m_rendererEnded;
    m_lastLoad.noConnection = false;
    setLoadingText(FailedText);
    Q_EMIT documentComplete();
}

std::unique_ptr<AnsweringPage> WebEngineBrowser::createOffscreenPage()
{
    auto page = std::make_unique<AnsweringPage>();
    // Without a view the engine treats the page as a hidden tab: animation frames never come and
    // chained timers run once a second, which stalls pages whose scripts react to our edits. The page
    // can only be shown once its first load has set it up; it stays shown from then on.
    QWebEnginePage* shown = page.get();
    QObject::connect(shown, &QWebEnginePage::loadStarted, shown, [shown] {
        if (!shown->isVisible())
            shown->setVisible(true);
    });
    // No window ever shows the icon; fetching it costs a request per page.
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    return page;
}

QWebEnginePage* WebEngineBrowser::page() const
{
    return m_page;
}

QString WebEngineBrowser::statusText() const
{
    return m_hoveredUrl.isEmpty() ? m_loadingText : m_hoveredUrl;
}

void WebEngineBrowser::setLoadingText(const QString& text)
{
    m_loadingText = text;
    if (m_hoveredUrl.isEmpty())
        Q_EMIT statusTextChanged(text);
}

void WebEngineBrowser::onLinkHovered(const QString& url)
{
    m_hoveredUrl = url;
    Q_EMIT statusTextChanged(statusText());
}

bool WebEngineBrowser::navigate(const QString& address)
{
    if (!m_page)
        return false;
    // Parsed as a browser's address bar would take a typed address, so a blank or a letter outside
    // ASCII gets encoded; but nothing is guessed, and the engine silently ignores a web address
    // without a host, which would leave a page wait with nothing to wait for.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
        return false;
    watchPageRequests(false);
    m_navigations.askAddress(url);
    m_page->load(url);
    return true;
}

QString WebEngineBrowser::locationUrl() const
{
    return m_page ? m_page->url().toString() : QString();
}

void WebEngineBrowser::stopLoading()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
}

bool WebEngineBrowser::isLoading() const
{
    return m_page && m_page->isLoading();
}

void WebEngineBrowser::setAnswersDialogs(bool answers)
{
    if (m_page)
        m_page->setAnswersDialogs(answers);
}

std::optional<QVariantMap> WebEngineBrowser::call(const QString& script)
{
    return EventPump::await<std::optional<QVariantMap>>(
        [&](std::function<void(std::optional<QVariantMap>)> done) {
            callAsync(script, this, std::move(done));
        });
}

void WebEngineBrowser::callAsync(const QString& script, QObject* context,
                                 std::function<void(std::optional<QVariantMap>)> done)
{
    const QPointer<WebEngineBrowser> self(this);
    callPage(script, context, [self, done = std::move(done)](const std::optional<QVariant>& value) {
        if (self)
            done(self->takeAnswer(value));
    });
}

void WebEngineBrowser::callPage(const QString& script, QObject* context,
                                std::function<void(const std::optional<QVariant>&)> done)
{
    m_lastMiss = PageMiss();
    // The call lives in its holder until it is answered: by the page, by its limit, by the page's end.
    // The page's answer may come after that, or never, or after this browser is gone: it then touches
    // nothing that is gone.
    struct Call
    {
        bool starting = true;
        bool answered = false;
        QPointer<QObject> holder;
    };
    auto call = std::make_shared<Call>();
    auto* holder = new QObject(this);
    call->holder = holder;
    const QPointer<WebEngineBrowser> self(this);
    const QPointer<QObject> target(context ? context : this);
    const auto answer = [call, self, target, done = std::move(done)](const std::optional<QVariant>& value) {
        if (call->answered || !self)
            return;
        call->answered = true;
        if (call->holder)
            call->holder->deleteLater();
        if (target)
            done(value);
    };
    connect(target.data(), &QObject::destroyed, holder, [call] {
        call->answered = true;
        if (call->holder)
            call->holder->deleteLater();
    });
    if (!m_page) {
        QTimer::singleShot(0, holder, [answer] { answer(std::nullopt); });
        return;
    }
    auto* limit = new TimeLimit(holder);
    connect(limit, &TimeLimit::passed, holder, [answer] {
        qCWarning(lcBrowser) << "the page did not answer";
        answer(std::nullopt);
    });
    limit->start(std::chrono::milliseconds(m_callTimeoutMs));
    connect(m_page, &QObject::destroyed, holder, [answer] { answer(std::nullopt); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, holder, [answer] { answer(std::nullopt); });
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [call, answer](const QVariant& value) {
        // An answer on the spot is handed on from the event loop, as every other one.
        if (call->starting && call->holder)
            QTimer::singleShot(0, call->holder, [answer, value] { answer(value); });
        else
            answer(value);
    });
    call->starting = false;
}

std::optional<QVariantMap> WebEngineBrowser::takeAnswer(const std::optional<QVariant>& answer)
{
    m_lastMiss = PageMiss();
    if (!answer)
        return std::nullopt;
    const QVariantMap result = answer->toMap();
    const QVariant ok = result.value(QStringLiteral("ok"));
    if (ok.typeId() != QMetaType::Bool || !ok.toBool()) {
        qCDebug(lcBrowser) << "page operation failed:" << result.value(QStringLiteral("error")).toString();
        m_lastMiss.notThere = result.value(QStringLiteral("missing")).toBool();
        bool known = false;
        const double quietMs = result.value(QStringLiteral("quietMs")).toDouble(&known);
        if (known && quietMs >= 0)
            m_lastMiss.quietMs = qint64(quietMs);
        m_lastMiss.requestsInFlight = result.value(QStringLiteral("requests")).toInt();
        const double nextTimerMs = result.value(QStringLiteral("nextTimerMs")).toDouble(&known);
        if (known && nextTimerMs >= 0)
            m_lastMiss.nextTimerMs = qint64(nextTimerMs);
        return std::nullopt;
    }
    return result;
}

std::optional<QStringList> WebEngineBrowser::formNames()
{
    const auto result = call(PageScripts::formNames());
    if (!result)
        return std::nullopt;
    return toStringList(result->value(QStringLiteral("names")));
}

std::optional<QList<PageElement>> WebEngineBrowser::formElements(const FormKey& form)
{
    return EventPump::await<std::optional<QList<PageElement>>>(
        [&](std::function<void(std::optional<QList<PageElement>>)> done) {
            readFormElements(form, this, std::move(done));
        });
}

void WebEngineBrowser::readFormElements(const FormKey& form, QObject* context,
                                        std::function<void(std::optional<QList<PageElement>>)> done)
{
    callAsync(PageScripts::formElements(form), context,
              [done = std::move(done)](const std::optional<QVariantMap>& result) {
                  if (!result) {
                      done(std::nullopt);
                      return;
                  }
                  QList<PageElement> elements;
                  for (const QVariant& item : result->value(QStringLiteral("elements")).toList()) {
                      const QVariantMap element = item.toMap();
                      elements.append({element.value(QStringLiteral("type")).toString(),
                                       element.value(QStringLiteral("name")).toString()});
                  }
                  done(std::move(elements));
              });
}

std::optional<QStringList> WebEngineBrowser::links()
{
    const auto result = call(PageScripts::links());
    if (!result)
        return std::nullopt;
    return toStringList(result->value(QStringLiteral("links")));
}

PageInventory WebEngineBrowser::inspectPage()
{
    PageInventory inventory;
    const auto result = call(PageScripts::inventory());
    if (!result)
        return inventory;
    const QJsonObject parts =
        QJsonDocument::fromJson(result->value(QStringLiteral("json")).toString().toUtf8()).object();
    const auto part = [&parts](const char* key) -> std::optional<QStringList> {
        const QJsonValue found = parts.value(QLatin1String(key));
        if (!found.isArray())
            return std::nullopt;
        const QJsonArray items = found.toArray();
        QStringList strings;
        strings.reserve(items.size());
        for (const QJsonValue& item : items)
            strings.append(item.toString());
        return strings;
    };
    inventory.formNames = part("forms");
    inventory.links = part("links");
    const auto types = part("types");
    const auto names = part("names");
    if (types && names && types->size() == names->size()) {
        QList<PageElement> elements;
        elements.reserve(types->size());
        for (qsizetype i = 0; i < types->size(); ++i)
            elements.append({types->at(i), names->at(i)});
        inventory.firstFormElements = std::move(elements);
    }
    return inventory;
}

std::optional<QStringList> WebEngineBrowser::optionTexts(const FormKey& form, const QString& element)
{
    const auto result = call(PageScripts::optionTexts(form, element));
    if (!result)
        return std::nullopt;
    return toStringList(result->value(QStringLiteral("texts")));
}

void WebEngineBrowser::act(const PageAction& action, QObject* context, std::function<void(bool)> done)
{
    const bool submits = action.kind == PageAction::Kind::SubmitForm;
    if (submits)
        m_lastSentForm = SentForm();
    const QPointer<WebEngineBrowser> self(this);
    callAfterReactions([self, action] { return self ? self->startAction(action) : QString(); }, context,
                       [self, submits, done = std::move(done)](const std::optional<QVariantMap>& answer) {
                           if (submits && answer && self) {
                               const QVariantMap form = answer->value(QStringLiteral("form")).toMap();
                               self->m_lastSentForm = {form.value(QStringLiteral("name")).toString(),
                                                       form.value(QStringLiteral("id")).toString(),
                                                       form.value(QStringLiteral("action")).toString()};
                           }
                           done(answer.has_value());
                       },
                       {m_reactionMark, std::nullopt, ReactionWaitLimitMs}, m_clock.elapsed());
}

QString WebEngineBrowser::startAction(const PageAction& action)
{
    const int position = action.position.value_or(-1);
    switch (action.kind) {
    case PageAction::Kind::SetValue:
        return PageScripts::setValue(action.form, action.element, action.text);
    case PageAction::Kind::SetChecked:
        return PageScripts::setChecked(action.form, action.element, action.checked);
    case PageAction::Kind::SelectOne:
        return PageScripts::selectOne(action.form, action.element, action.text, action.position);
    case PageAction::Kind::SetSelectedIndex:
        return PageScripts::setSelectedIndex(action.form, action.element, position);
    case PageAction::Kind::SelectMultiple:
        return PageScripts::selectMultiple(action.form, action.element, position);
    case PageAction::Kind::ClickRadio:
        return PageScripts::clickRadio(action.form, action.element, position);
    case PageAction::Kind::SubmitForm:
        m_pageRequests.clear();
        watchPageRequests(true);
        m_navigations.askSubmit();
        return PageScripts::submitForm(action.form, action.element, action.buttonRequired);
    case PageAction::Kind::ClickLink:
        watchPageRequests(false);
        m_navigations.askClick(m_clock.elapsed());
        return PageScripts::clickLink(position);
    }
    return {};
}

void WebEngineBrowser::callAfterReactions(std::function<QString()> operation, QObject* context,
                                          std::function<void(std::optional<QVariantMap>)> done,
                                          const PageScripts::ReactionGate& gate, qint64 startedMs)
{
    const QPointer<WebEngineBrowser> self(this);
    const QPointer<QObject> target(context ? context : this);
    callPage(
        PageScripts::afterReactions(operation(), gate), context,
        [self, target, operation, done = std::move(done), startedMs](const std::optional<QVariant>& value) {
            if (!self)
                return;
            const QVariantMap answer = value ? value->toMap() : QVariantMap();
            if (answer.value(QStringLiteral("reactionDue")).toBool()) {
                if (!target)
                    return;
                // A page that gets no frames (a window minimised) is not waited for beyond a limit.
                const int left = ReactionWaitLimitMs - int(self->m_clock.elapsed() - startedMs);
                const PageScripts::ReactionGate next{left > 0 ? self->m_reactionMark : std::nullopt,
                                                     answer.value(QStringLiteral("upTo")).toDouble(),
                                                     std::max(left, 0)};
                QTimer::singleShot(ReactionPollMs, Qt::PreciseTimer, target.data(),
                                   [self, target, operation, done, next, startedMs] {
                                       if (self)
                                           self->callAfterReactions(operation, target.data(), done, next,
                                                                    startedMs);
                                   });
                return;
            }
            bool known = false;
            const double mark = answer.value(QStringLiteral("reactionMark")).toDouble(&known);
            self->m_reactionMark = known ? std::optional<double>(mark) : std::nullopt;
            done(self->takeAnswer(value));
        });
}

bool WebEngineBrowser::pageRequestAnswered()
{
    if (m_pageRequests.isEmpty())
        return false;
    return EventPump::await<bool>(
        [&](std::function<void(bool)> done) { askPageRequestAnswered(this, std::move(done)); });
}

void WebEngineBrowser::askPageRequestAnswered(QObject* context, std::function<void(bool)> done)
{
    if (m_pageRequests.isEmpty()) {
        QTimer::singleShot(0, context ? context : this, [done = std::move(done)] { done(false); });
        return;
    }
    const QPointer<WebEngineBrowser> self(this);
    callAsync(PageScripts::answeredRequests(), context,
              [self, done = std::move(done)](const std::optional<QVariantMap>& result) {
                  if (!result || !self) {
                      done(false);
                      return;
                  }
                  const QVariantList answered = result->value(QStringLiteral("names")).toList();
                  done(std::any_of(answered.cbegin(), answered.cend(), [&self](const QVariant& name) {
                      return self->m_pageRequests.contains(
                          QUrl(name.toString()).adjusted(QUrl::RemoveFragment));
                  }));
              });
}

void WebEngineBrowser::readRefusal(const SentForm& form, const QStringList& filledFields,
                                   const QString& errorMarks, QObject* context,
                                   std::function<void(PageRefusal)> done)
{
    // Asked once the page has reacted to its answer, as a person would read it.
    const QString script = PageScripts::refusal(form, filledFields, errorMarks);
    callAfterReactions([script] { return script; }, context,
                       [done = std::move(done)](const std::optional<QVariantMap>& answer) {
                           PageRefusal refusal;
                           if (answer) {
                               refusal.refused = answer->value(QStringLiteral("refused")).toBool();
                               refusal.words = answer->value(QStringLiteral("words")).toString();
                               refusal.marksInvalid = answer->value(QStringLiteral("marksInvalid")).toBool();
                           }
                           done(refusal);
                       },
                       {m_reactionMark, std::nullopt, ReactionWaitLimitMs}, m_clock.elapsed());
}
