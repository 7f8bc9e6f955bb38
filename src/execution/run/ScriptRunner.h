#pragma once

#include "execution/page/ElementWait.h"
#include "execution/records/PassOutcome.h"
#include "execution/records/RunEnvironment.h"
#include "execution/run/PassDriver.h"
#include "execution/run/RunRequest.h"
#include "execution/run/RunResult.h"
#include "execution/run/RunSettings.h"
#include "execution/script/Script.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Browser;
class Clock;
struct FormKey;
class PageCamera;
class PageWaiter;
class RunData;
class RunJournal;
class RunObserver;
struct RunReport;
struct RunPage;

/// Replays a script file in the browser, once per data record.
///
/// Each pass ends as PassOutcome says: it went through, its record was refused, or it did not go
/// through: its last submit step sent nothing (the form was missing, or the page held it back), or a
/// form that went out, or an address, got no page. A submit step whose form is missing is skipped as
/// any missing step is, and the pass goes on; a submit line right after one that sent, naming another
/// button of that same form, is an alternative to it and skipped. A pass whose page did not come ends
/// there; one that did not go through is handled like a refused one: counted in the error label, its
/// record appended to "error.txt"; only its remaining address lines still run, to lead the browser back
/// to the form. Field steps that find no element stay silent skips.
///
/// A run may drive several pages (setPages()): each takes the next record in data-file order when it
/// is free, and each record is settled by its own pass as that pass ends, whatever the order.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    /// This many passes in a row that did not go through say that the site is broken.
    static constexpr int NotThroughInARowToGiveUp = 3;
    /// How long a run's last steps that do not wait for a page (a link, a field whose page script moves
    /// on) may take to start a navigation, which the run then follows before it ends.
    static constexpr int LastStepGraceMs = PassDriver::LastStepGraceMs;

    /// Of `settings` it takes the journal, the error marks and the element wait; the page limits belong
    /// to whoever made `browser` and `waiter` (BrowserSession). `clock` gives the times of its reports
    /// and journal lines.
    ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment, const Clock& clock,
                 const RunSettings& settings = RunSettings(), QObject* parent = nullptr);
    ~ScriptRunner() override;

    /// Receives the label texts and messages of every run; may be null.
    void setObserver(RunObserver* observer) { m_observer = observer; }
    /// Takes the picture of a page where a pass failed, for the journal; may be null (no pictures).
    void setPageCamera(PageCamera* camera);

    /// Makes one more page for a run, sharing the profile of the run's own page; null when it cannot.
    using PageMaker = std::function<std::unique_ptr<RunPage>()>;
    /// The most pages a run drives at once: its own and `pages` - 1 from `maker`, made when a run with
    /// a data file of more than one pass starts and gone when it ends. A run without a data file, or of
    /// one pass, uses its own page only. 1 (the default): its own page only.
    void setPages(int pages, PageMaker maker);

    /// Starts the run asked for and returns at once; runEnded() tells when it has ended. False, and
    /// nothing happens, while a run is on.
    bool start(const RunRequest& request);

    /// Ends the current run at its next step. A form already sent is followed to its page first, so
    /// that its record counts as sent; the data file is then finished for the passes that went through.
    void requestStop();

    /// How long a step waits for a form, element or link that the page builds late.
    ElementWait& elementWait() { return m_driver.elementWait(); }

    bool isRunning() const { return m_running; }
    bool scriptRunning() const { return m_scriptRunning; }
    /// The script being run, its non-empty lines each followed by CR LF.
    QString scriptText() const { return m_script.text(); }

Q_SIGNALS:
    /// A run starts or ends (for windows that allow one run at a time).
    void runningChanged(bool running);
    /// A run started by start() has ended, with its result; after runningChanged(false).
    void runEnded(const RunResult& result);

private:
    using Step = PassDriver::Step;
    using Pass = PassDriver::Pass;
    /// A page of the run and the pass it is making.
    struct Lane;

    /// Reads the script and opens its start page; false when the run ended before.
    void begin(const RunRequest& request);
    void onStartPage(const Step& start);
    /// Makes the run's further pages, each opening the start page before its first pass.
    void addLanes(int count);
    /// Gives the lane the next record, or, when none is left or the run is ending, leaves it free.
    void takeNext(Lane& lane);
    void beginPass(Lane& lane, int pass);
    void onPassEnded(Lane& lane, const Pass& result);
    /// Counts, reports and settles the pass's record, and gives the lane its next one.
    void settlePass(Lane& lane, const Pass& result);
    /// No lane is busy any more: the run's passes are over.
    void finishWhenIdle();
    bool ending() const { return m_stopRequested || m_ending.has_value(); }
    /// The passes are over: the last steps land and the data file is finished.
    void finishPasses(RunOutcome outcome);
    void landLastSteps(std::size_t lane, std::function<void()> done);
    void endRun(RunOutcome outcome, bool fault = false);
    void reportPass(Lane& lane, int passCount, const Pass& result, const RunData& data);
    /// `text` as people and logs may see it: no password of an address, and none that the run types
    /// (the script's own, and those of the passes the pages are making or made last).
    QString shown(const QString& text) const;
    /// Reads which lines of the script fill password fields, and the passwords written into it.
    void notePasswordLines();
    /// The passwords that the pass of `pass` (from 1) types from its record.
    QStringList recordPasswords(int pass) const;
    /// The record of `pass` as it may be shown: the columns that go into password fields as "***".
    QString shownRecord(int pass) const;
    void showError(const QString& title, const QString& text);
    void message(const QString& text);
    void failure(const QString& text);
    /// Says once a run that its journal lines are lost, and why.
    void tellJournalProblem(const QString& why);
    void showErrorCount();
    void showProgress(int done, int passCount);

    Browser& m_browser;
    PageWaiter& m_waiter;
    PassDriver m_driver;
    RunEnvironment m_environment;
    const Clock& m_clock;
    QString m_errorMarks;
    RunObserver* m_observer = nullptr;
    PageCamera* m_camera = nullptr;
    std::unique_ptr<RunJournal> m_journal; ///< null when runs keep none
    RunJournal* m_runJournal = nullptr;    ///< the run's: null when it keeps none, or its script says so
    bool m_journalTold = false;            ///< this run said that its journal fails
    int m_pages = 1;
    PageMaker m_pageMaker;

    Script m_script;
    QStringList m_passwordLines;   ///< the lines of the script that fill password fields
    QList<int> m_passwordColumns;  ///< the record's columns that those lines take
    QStringList m_scriptPasswords; ///< the values those lines give as written
    bool m_scriptRunning = false;
    bool m_running = false;
    bool m_stopRequested = false;
    RunTally m_tally;

    // The run being made.
    std::unique_ptr<RunData> m_data;
    int m_itemCount = 0;
    int m_passCount = 0;
    int m_firstLine = 0;
    int m_notThroughInARow = 0;         ///< in the order in which the passes ended
    int m_progressShown = 0;            ///< the latest count in the progress label
    std::optional<RunOutcome> m_ending; ///< the passes end early so (no more are handed out)
    bool m_finishing = false;
    bool m_starting = false;                        ///< the pages are being handed their first records
    std::vector<std::unique_ptr<Lane>> m_lanes;     ///< the first on the run's own page
    std::vector<std::unique_ptr<Lane>> m_goneLanes; ///< of a run that has ended, until its stack unwinds

    // What the run being made reports when it ends.
    std::unique_ptr<RunReport> m_runReport;
};
