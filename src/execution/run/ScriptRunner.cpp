#include "execution/run/ScriptRunner.h"

#include "core/Clock.h"
#include "core/MaskedText.h"
#include "execution/journal/RunJournal.h"
#include "execution/page/Browser.h"
#include "execution/page/PageWaiter.h"
#include "execution/page/RunPage.h"
#include "execution/page/WebEngineBrowser.h"
#include "execution/records/RunData.h"
#include "execution/run/RunObserver.h"
#include "execution/run/RunReport.h"
#include "execution/script/ScriptLine.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

struct ScriptRunner::Lane
{
    Lane(std::unique_ptr<RunPage> runPage, Browser& pageBrowser, PassDriver* pageDriver,
         std::unique_ptr<PassDriver> driverOwned)
        : page(std::move(runPage)), browser(pageBrowser), driver(pageDriver),
          ownDriver(std::move(driverOwned))
    {
    }

    std::unique_ptr<RunPage> page; ///< null on the run's own page
    Browser& browser;
    PassDriver* driver;
    std::unique_ptr<PassDriver> ownDriver;
    int pass = 0; ///< being made, from 1; 0 when free
    /// The passwords of the pass being made, or of the one made last: what the page says after it may
    /// still quote them.
    QStringList passwords;
    bool busy = false; ///< making a pass, or opening the start page
    bool unusable = false;
    QDateTime passStart;
    QElapsedTimer passClock;
};

ScriptRunner::ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment,
                           const Clock& clock, const RunSettings& settings, QObject* parent)
    : QObject(parent), m_browser(browser), m_waiter(waiter), m_driver(browser, waiter),
      m_environment(std::move(environment)), m_clock(clock), m_errorMarks(settings.errorMarks),
      m_journal(settings.keepsJournal
                    ? RunJournal::open(m_environment.userDataFolder, settings.journalFile, m_clock)
                    : nullptr)
{
    if (m_journal)
        m_journal->setTask(m_environment.task);
    m_driver.elementWait().setLimitMs(settings.elementWaitMs);
    m_driver.setStopCheck([this] { return ending(); });
    m_driver.setMessages([this](const QString& text) { message(text); });
    m_driver.setErrorMarks(m_errorMarks);
    connect(&browser, &Browser::dialogAnswered, this, [this](const PageDialog& dialog) {
        if (m_running)
            message(m_driver.where() + dialog.describe());
    });
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setPageCamera(PageCamera* camera)
{
    // Only for the journal, which names the file: a picture costs a moment that a run keeping none
    // should not pay.
    m_camera = m_journal ? camera : nullptr;
    m_driver.setPageCamera(m_camera);
}

void ScriptRunner::setPages(int pages, PageMaker maker)
{
    m_pages = std::max(1, pages);
    m_pageMaker = std::move(maker);
}

void ScriptRunner::requestStop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    // A page wait ends now, not when the page next reports.
    if (m_lanes.empty())
        m_driver.recheck();
    for (const auto& lane : m_lanes)
        lane->driver->recheck();
}

bool ScriptRunner::start(const RunRequest& request)
{
    if (m_running)
        return false;
    m_running = true;
    m_stopRequested = false;
    m_ending.reset();
    m_finishing = false;
    m_starting = false;
    m_progressShown = 0;
    Q_EMIT runningChanged(true);
    // No dialog of the page may hold up a run, with or without a person at the window.
    m_browser.setAnswersDialogs(true);
    m_runReport = std::make_unique<RunReport>();
    // Whole, as the program found it now: the journal outlives the folder the run was started in.
    m_runReport->script = request.script.isEmpty() ? QString() : QFileInfo(request.script).absoluteFilePath();
    m_runReport->startedBy = request.startedBy;
    m_runReport->byService = request.byService;
    m_runReport->start = m_clock.now();
    m_journalTold = false;
    m_runJournal = m_journal.get();
    begin(request);
    return true;
}

void ScriptRunner::endRun(RunOutcome outcome, bool fault)
{
    if (m_data) {
        m_runReport->dataFile = m_data->namedDataPath();
        m_runReport->dataFileMissing = m_data->dataFileMissing();
        m_runReport->errorFile = m_data->errorLogPath();
    }
    const RunResult result{m_tally, outcome, fault, m_data && m_data->recordsWaiting()};
    // The data file's lock goes with it, before anyone hears of the end.
    m_data.reset();
    // The further pages go with the run; a moment later, for one of them may be answering now.
    if (m_lanes.size() > 1) {
        std::move(m_lanes.begin() + 1, m_lanes.end(), std::back_inserter(m_goneLanes));
        QTimer::singleShot(0, this, [this] {
            if (!m_running)
                m_goneLanes.clear();
        });
    }
    m_lanes.clear();

    m_browser.setAnswersDialogs(false);
    m_runReport->end = m_clock.now();
    RunTally& reported = *m_runReport;
    reported = m_tally;
    m_runReport->outcome = outcome;
    if (m_observer)
        m_observer->runEnded(*m_runReport);
    if (m_runJournal)
        m_runJournal->runEnded(*m_runReport);
    m_runReport.reset();
    m_scriptRunning = false;
    m_running = false;
    Q_EMIT runningChanged(false);
    Q_EMIT runEnded(result);
}

void ScriptRunner::begin(const RunRequest& request)
{
    const QString& path = request.script;
    m_tally = RunTally();
    // Seeds the random generator.
    m_data =
        std::make_unique<RunData>(m_environment, request.script, request.records, request.deleteDataFile);
    m_data->setReporter([this](RunData::Report kind, const QString& text) {
        if (kind == RunData::Report::Fault)
            failure(text);
        else
            message(text);
    });
    showErrorCount();
    m_data->LoadReplacements();

    Script::Reading reading = Script::read(path);
    m_script = std::move(reading.script);
    m_itemCount = m_script.valueLineCount();
    m_driver.setScript(m_script);
    notePasswordLines();
    // A script whose records must never be kept says so itself; one that cannot be read is kept, so that
    // the journal tells why its run ended.
    if (reading.ok() && !m_script.keepsJournal)
        m_runJournal = nullptr;
    m_driver.setPageCamera(m_runJournal ? m_camera : nullptr);
    if (QString why; m_runJournal && !m_runJournal->canWrite(&why))
        tellJournalProblem(why);
    if (!reading.ok()) {
        showError(reading.errorTitle, reading.error);
        endRun(RunOutcome::EndedEarly);
        return;
    }

    // A site that cannot even show its start page would only eat the data file's records.
    m_driver.openAndWait(m_script.lines.first(), {Step::NotThrough, {}},
                         [this](const Step& start) { onStartPage(start); });
}

void ScriptRunner::onStartPage(const Step& start)
{
    if (start.kind == Step::Stopped) {
        endRun(RunOutcome::Stopped);
        return;
    }
    if (start.kind == Step::NotThrough) {
        failure(
            QStringLiteral("The start page could not be loaded, so nothing was sent: %1").arg(start.reason));
        endRun(RunOutcome::GaveUp);
        return;
    }

    const auto passes = m_data->PrepareData(m_script.lines, m_itemCount);
    if (!passes) {
        endRun(RunOutcome::EndedEarly, m_data->faulted());
        return;
    }
    m_passCount = passes->passCount;
    m_firstLine = passes->firstCommandLine;
    m_runReport->laterPassesStranded = m_script.strandingSubmit(m_firstLine - 1) >= 0;
    m_scriptRunning = true;
    m_notThroughInARow = 0;
    m_lanes.push_back(std::make_unique<Lane>(nullptr, m_browser, &m_driver, nullptr));
    // A pass that ends at once, or a page that cannot open the start page, must not end the run while
    // the pages are still being handed their first records.
    m_starting = true;
    // Records shared out among pages need a data file of several passes.
    if (m_data->usesData() && m_passCount > 1 && m_pageMaker)
        addLanes(std::min(m_pages, m_passCount) - 1);
    takeNext(*m_lanes.front());
    m_starting = false;
    finishWhenIdle();
}

void ScriptRunner::addLanes(int count)
{
    for (int made = 0; made < count; ++made) {
        std::unique_ptr<RunPage> page = m_pageMaker();
        if (!page)
            return;
        auto driver = std::make_unique<PassDriver>(*page->browser, *page->waiter);
        driver->elementWait().setLimitMs(m_driver.elementWait().limitMs());
        driver->setStopCheck([this] { return ending(); });
        driver->setMessages([this](const QString& text) { message(text); });
        driver->setErrorMarks(m_errorMarks);
        driver->setPageCamera(m_runJournal ? page->camera.get() : nullptr);
        driver->setScript(m_script);
        PassDriver* const driverOf = driver.get();
        Browser& browser = *page->browser;
        m_lanes.push_back(std::make_unique<Lane>(std::move(page), browser, driverOf, std::move(driver)));
        Lane& lane = *m_lanes.back();
        // Each page answers its own dialogs, so that one page's dialog holds up no other.
        browser.setAnswersDialogs(true);
        connect(&browser, &Browser::dialogAnswered, driverOf, [this, driverOf](const PageDialog& dialog) {
            message(driverOf->where() + dialog.describe());
        });
        lane.busy = true;
        driverOf->openAndWait(
            m_script.lines.first(), {Step::NotThrough, QStringLiteral("the address cannot be opened")},
            [this, &lane](const Step& start) {
                lane.busy = false;
                // A page that cannot show the start page takes no record; the others make the passes.
                lane.unusable = start.kind != Step::Next;
                if (start.kind == Step::NotThrough)
                    message(QStringLiteral(
                                "A further page could not open the start page, so it takes no record: %1")
                                .arg(start.reason));
                takeNext(lane);
            });
    }
}

void ScriptRunner::takeNext(Lane& lane)
{
    if (!lane.unusable && !ending()) {
        if (const std::optional<int> pass = m_data->startPass()) {
            beginPass(lane, *pass + 1);
            return;
        }
    }
    lane.pass = 0;
    finishWhenIdle();
}

void ScriptRunner::beginPass(Lane& lane, int pass)
{
    showProgress(m_data->passesEnded() + 1, m_passCount);
    lane.busy = true;
    lane.pass = pass;
    lane.passStart = m_clock.now();
    lane.passClock.start();
    lane.passwords = recordPasswords(pass);
    lane.driver->runPass(
        pass, m_firstLine,
        [this, pass, &lane](const QString& line) -> std::optional<QString> {
            const RunData::Evaluation evaluation = m_data->EvaluateValue(pass - 1, line);
            if (evaluation.refused)
                return std::nullopt;
            // As typed: the replacement table or a random number may have made it.
            if (m_passwordLines.contains(line))
                lane.passwords.append(evaluation.value);
            return evaluation.value;
        },
        [this, &lane](const Pass& result) { onPassEnded(lane, result); });
}

void ScriptRunner::onPassEnded(Lane& lane, const Pass& result)
{
    // A refused record leaves the page where it was: its picture is taken now.
    if (failed(result.outcome))
        lane.driver->noteFailingPage([this, &lane, result] { settlePass(lane, result); });
    else
        settlePass(lane, result);
}

void ScriptRunner::settlePass(Lane& lane, const Pass& result)
{
    const int pass = lane.pass;
    m_tally.count(result.outcome);
    if (failed(result.outcome))
        showErrorCount();
    reportPass(lane, m_passCount, result, *m_data);
    const bool keptUp = m_data->EndPass(pass - 1, result.outcome);
    if (result.outcome == PassOutcome::NotTried && !m_ending)
        m_ending = RunOutcome::Stopped;
    if (!keptUp && !m_ending)
        m_ending = RunOutcome::GaveUp;
    // A malformed record says nothing about the site, either way; a site that refused one answers.
    if (result.outcome == PassOutcome::NotThrough)
        ++m_notThroughInARow;
    else if (result.outcome == PassOutcome::WentThrough || result.outcome == PassOutcome::RefusedBySite)
        m_notThroughInARow = 0;
    if (m_notThroughInARow >= NotThroughInARowToGiveUp && !m_ending && m_data->passesEnded() < m_passCount) {
        failure(QStringLiteral(
                    "%1 records in a row did not go through, so the run stops here: the records not yet "
                    "tried stay in the data file")
                    .arg(NotThroughInARowToGiveUp));
        m_ending = RunOutcome::GaveUp;
        // The other pages end their passes at their next step; a form already sent is followed.
        for (const auto& other : m_lanes)
            other->driver->recheck();
    }
    // Each end is progress, said now: the page takes its next record only after the sync below, by when
    // another page may have ended one too.
    if (!ending())
        showProgress(std::min(m_data->passesEnded() + 1, m_passCount), m_passCount);
    // The page stays busy until its record is noted on the disk, which the other pages need not wait for.
    m_data->whenNoted([this, &lane](bool noted) {
        if (!noted && !m_ending)
            m_ending = RunOutcome::GaveUp;
        lane.busy = false;
        lane.pass = 0;
        takeNext(lane);
    });
}

void ScriptRunner::finishWhenIdle()
{
    if (m_finishing || m_starting)
        return;
    for (const auto& lane : m_lanes) {
        if (lane->busy)
            return;
    }
    m_finishing = true;
    finishPasses(m_ending.value_or(m_data->passesEnded() >= m_passCount ? RunOutcome::Completed
                                                                        : RunOutcome::Stopped));
}

void ScriptRunner::finishPasses(RunOutcome outcome)
{
    landLastSteps(0, [this, outcome] {
        m_data->FinishData(outcome == RunOutcome::Completed);
        endRun(outcome, m_data->faulted());
    });
}

void ScriptRunner::landLastSteps(std::size_t lane, std::function<void()> done)
{
    if (lane >= m_lanes.size()) {
        done();
        return;
    }
    m_lanes.at(lane)->driver->landLastSteps(
        [this, lane, done = std::move(done)] { landLastSteps(lane + 1, done); });
}

void ScriptRunner::reportPass(Lane& lane, int passCount, const Pass& result, const RunData& data)
{
    const int pass = lane.pass;
    PassDriver& driver = *lane.driver;
    PassReport report;
    report.script = m_runReport->script;
    report.runStart = m_runReport->start;
    report.pass = pass;
    report.passCount = passCount;
    if (data.usesData()) {
        report.dataFile = data.dataPath();
        report.dataLine = data.recordLine(pass - 1);
        report.record = shownRecord(pass);
        if (result.outcome == PassOutcome::Refused) {
            report.recordFields = data.recordValueCount(pass - 1);
            report.fieldsNeeded = data.itemCount();
        }
    }
    report.outcome = result.outcome;
    report.reason = shown(result.reason);
    report.scriptLine = result.scriptLine;
    report.start = lane.passStart;
    report.durationMs = lane.passClock.elapsed();
    report.formLeft = driver.formLeft();
    report.earlierFormLeft = driver.earlierFormLeft();
    if (report.failed()) {
        report.address = shown(driver.failingAddress());
        const QByteArray picture = driver.takeFailingPicture();
        if (m_runJournal && !picture.isEmpty())
            report.picture = m_runJournal->savePicture(picture, report);
    } else {
        report.address = shown(lane.browser.locationUrl());
    }
    driver.takeFailingPicture();

    if (m_observer)
        m_observer->passEnded(report);
    if (m_runJournal) {
        m_runJournal->passEnded(report);
        tellJournalProblem(m_runJournal->takeProblem());
    }
}

void ScriptRunner::notePasswordLines()
{
    m_passwordLines.clear();
    m_passwordColumns.clear();
    m_scriptPasswords.clear();
    for (const QString& line : std::as_const(m_script.lines)) {
        const auto field = ScriptLine::isAddressLine(line) ? std::nullopt : ScriptLine::splitFieldLine(line);
        if (!field || field->kind != ScriptLine::FieldType::Password)
            continue;
        m_passwordLines.append(line);
        if (const auto column = ScriptLine::valueColumn(line))
            m_passwordColumns.append(*column);
        else if (!ScriptLine::hasComputedValue(line))
            m_scriptPasswords.append(
                ScriptLine::valueText(line).value_or(QString()).remove(QLatin1Char('"')));
    }
}

QStringList ScriptRunner::recordPasswords(int pass) const
{
    if (m_passwordColumns.isEmpty() || !m_data->usesData())
        return {};
    // Before the pass types them: a record refused on the way still has them.
    const QStringList fields = ScriptLine::recordFields(m_data->record(pass - 1), m_data->separator());
    QStringList passwords;
    for (const int column : m_passwordColumns)
        passwords.append(fields.value(column));
    return passwords;
}

QString ScriptRunner::shownRecord(int pass) const
{
    const QString record = m_data->record(pass - 1);
    if (m_passwordColumns.isEmpty())
        return record;
    QStringList fields = ScriptLine::recordFields(record, m_data->separator());
    for (const int column : m_passwordColumns) {
        if (column < fields.size())
            fields[column] = QStringLiteral("***");
    }
    // Without a separator the record is its one value.
    return m_data->separator().isEmpty() ? fields.value(0) : fields.join(m_data->separator());
}

// What the run says reaches people and logs: passwords stay in the script and the data file.
QString ScriptRunner::shown(const QString& text) const
{
    QStringList passwords = m_scriptPasswords;
    for (const auto& lane : m_lanes)
        passwords += lane->passwords;
    return MaskedText::values(MaskedText::addresses(text), passwords);
}

void ScriptRunner::showError(const QString& title, const QString& said)
{
    const QString text = shown(said);
    m_runReport->faults.append(text);
    if (m_observer)
        m_observer->showError(title, text);
}

void ScriptRunner::message(const QString& said)
{
    if (m_observer)
        m_observer->runMessage(shown(said));
}

void ScriptRunner::failure(const QString& said)
{
    const QString text = shown(said);
    m_runReport->faults.append(text);
    if (m_observer)
        m_observer->runFailure(text);
}

void ScriptRunner::tellJournalProblem(const QString& why)
{
    // Once a run: a journal that fails for one line fails for the next.
    if (why.isEmpty() || m_journalTold)
        return;
    m_journalTold = true;
    failure(QStringLiteral("The journal cannot be written, so this run is not kept in it: %1").arg(why));
}

void ScriptRunner::showErrorCount()
{
    if (m_observer)
        m_observer->errorCountChanged(m_tally.errorCount());
}

void ScriptRunner::showProgress(int done, int passCount)
{
    // Several pages ask for the same count as each takes a record: it is said once.
    if (done <= m_progressShown)
        return;
    m_progressShown = done;
    if (m_observer)
        m_observer->progressChanged(done, passCount);
}
