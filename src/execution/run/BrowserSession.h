#pragma once

#include "execution/page/FormSending.h"
#include "execution/page/PageCamera.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/ScriptRunner.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class AnsweringPage;
class Browser;
struct FormKey;
class PageWaiter;
class QWebEnginePage;
class WebEngineBrowser;

/// The one browser of a window together with its page waiter and its runner, shared by everyone who
/// drives the page: runs, page inspection, the script generator and the schedules.
///
/// Only one of them may wait for pages at a time, for a wait that another one started inside it
/// would end it, or take its page: while a run or the generator's walk holds the page, a second one
/// is refused. isBusy() and busyChanged() tell when the page is free again.
class BrowserSession : public QObject
{
    Q_OBJECT
public:
    /// `page` is shown by the window's view, which does not own it, or stays offscreen.
    BrowserSession(std::unique_ptr<AnsweringPage> page, RunEnvironment environment,
                   QObject* parent = nullptr);
    ~BrowserSession() override;

    QWebEnginePage* page() const;
    /// Where its runs put "error.txt" and look up data files.
    const RunEnvironment& environment() const { return m_environment; }
    Browser& browser();
    /// For its signal and state; waits are armed only through the operations below.
    const PageWaiter& waiter() const;
    /// Seconds after which a wait gives up on its page (PageWaiter::setTimeoutSeconds()).
    void setPageTimeoutSeconds(int seconds);
    /// Certificates accepted although the system does not trust them, by SHA-256 fingerprint.
    void setTrustedCertificates(const QList<QByteArray>& fingerprints);
    /// The most pages its runs drive at once (ScriptRunner::setPages()): its own page and offscreen
    /// ones beside it, in the same profile; 1 keeps its runs on its own page.
    void setRunPages(int pages);
    /// How its runs' further pages, which no view draws, are pictured for the journal; without a maker
    /// they have no pictures.
    void setCameraMaker(PageCamera::Maker maker) { m_cameraMaker = std::move(maker); }
    /// For its observer and its signals; runs are started through startRun() below.
    ScriptRunner& runner();

    /// A run or the generator's walk drives the page.
    bool isBusy() const;

    /// Starts a run of the script (see ScriptRunner::start) and returns at once; false, and nothing
    /// happens, while a run or a walk holds the page. `ended`, when given, hears the run's end, once;
    /// a run that cannot even begin ends before this returns.
    bool startRun(const QString& FileList, qint16 delit, qint32 datasets,
                  RunStart startedBy = RunStart::Button,
                  std::function<void(const ScriptRunner::Result&)> ended = {});

    /// Opens the address and waits for its page (PageOpening) on the spot, for page inspection and the
    /// generator, where the person at the window waits anyway; true when a document completed, also as an
    /// error page.
    bool openPage(const QString& address);
    /// Sends a form and waits for what follows, as a run does (FormSending); a stop requested during a
    /// walk ends the wait. It waits on the spot, for the generator's walk, which the person at the window
    /// waits for anyway.
    FormSending::Sending sendForm(const FormKey& form, const QString& button);

    /// Takes the page for the generator's walk; false, and nothing changes, while it is held.
    bool beginWalk();
    void endWalk();
    /// Set by requestStop() during a walk; the walk's waits end at once and it writes nothing.
    bool walkStopRequested() const { return m_walkStopRequested; }

    /// Ends a run or a walk at its next step (the window is closing).
    void requestStop();

Q_SIGNALS:
    /// The page was taken by a run or a walk (true), or is free again (false).
    void busyChanged(bool busy);

private:
    void updateBusy();

    // Declared in the order in which they use each other, so that they go in the reverse one.
    RunEnvironment m_environment;
    std::unique_ptr<AnsweringPage> m_page;
    std::unique_ptr<WebEngineBrowser> m_browser;
    std::unique_ptr<PageWaiter> m_waiter;
    std::unique_ptr<ScriptRunner> m_runner;
    QList<QByteArray> m_trustedCertificates; ///< for the further pages of its runs
    PageCamera::Maker m_cameraMaker;
    bool m_walking = false;
    bool m_walkStopRequested = false;
    bool m_busy = false;
};
