#pragma once

#include "execution/page/FormSending.h"
#include "execution/page/PageCamera.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/RunSettings.h"
#include "execution/run/ScriptCheck.h"
#include "execution/run/ScriptRunner.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class AnsweringPage;
class Browser;
class Clock;
struct FormKey;
class PageWaiter;
class QWebEnginePage;
class WebEngineBrowser;

/// The one browser of a program together with its page waiter, its runner and the cameras of its
/// pages, shared by everyone who drives the page: runs, checks, page inspection, the script generator
/// and the schedules. Each program builds one, and only here is a run's page wired to what drives it.
///
/// Only one of them may wait for pages at a time, for a wait that another one started inside it
/// would end it, or take its page: while a run or the generator's walk holds the page, a second one
/// is refused. isBusy() and busyChanged() tell when the page is free again.
class BrowserSession : public QObject
{
    Q_OBJECT
public:
    /// `page` is shown by a view, which does not own it, or stays offscreen. `clock` gives the times
    /// of its runs' reports. `settings` hold for every run (setRunPages() may change the pages later).
    /// `cameraMaker` pictures the failing pages of its runs for the journal, its own page and the
    /// further ones; without one they have no pictures.
    BrowserSession(std::unique_ptr<AnsweringPage> page, RunEnvironment environment, const Clock& clock,
                   const RunSettings& settings = RunSettings(), PageCamera::Maker cameraMaker = {},
                   QObject* parent = nullptr);
    ~BrowserSession() override;

    QWebEnginePage* page() const;
    /// The same page, for what only the program's own page offers.
    AnsweringPage& answeringPage() const { return *m_page; }
    /// Where its runs put "error.txt" and look up data files.
    const RunEnvironment& environment() const { return m_environment; }
    Browser& browser();
    /// For its signal and state; waits are armed only through the operations below.
    const PageWaiter& waiter() const;
    /// Seconds after which a wait gives up on its page (PageWaiter::setTimeoutSeconds()).
    void setPageTimeoutSeconds(int seconds);
    /// The most pages its runs drive at once (ScriptRunner::setPages()): its own page and offscreen
    /// ones beside it, in the same profile; 1 keeps its runs on its own page.
    void setRunPages(int pages);
    /// For its observer and its signals; runs are started through startRun() below.
    ScriptRunner& runner();

    /// A run or the generator's walk drives the page.
    bool isBusy() const;

    /// Starts the run (see ScriptRunner::start) and returns at once; false, and nothing happens, while a
    /// run or a walk holds the page. `ended`, when given, hears the run's end, once; a run that cannot
    /// even begin ends before this returns.
    bool startRun(const RunRequest& request, std::function<void(const RunResult&)> ended = {});

    /// Checks the script against its site on the page (ScriptCheck) and waits for the check, which the
    /// person who asked for it waits for anyway.
    ScriptCheck::Result checkScript(const QString& path);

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
    std::unique_ptr<PageCamera> m_camera; ///< of its own page; may be null
    std::unique_ptr<ScriptRunner> m_runner;
    QList<QByteArray> m_trustedCertificates; ///< for the further pages of its runs
    PageCamera::Maker m_cameraMaker;
    bool m_walking = false;
    bool m_walkStopRequested = false;
    bool m_busy = false;
};
