/*
 * Runs a script against the browser, pass after pass, and reports the outcome. start() sets up the
 * run state and begin() reads the script and opens its address; after that each step is a callback
 * from m_driver: onStartPage() prepares the data, then beginPass(), onPassEnded() and settlePass()
 * take turns until finishPasses(). Every way out leads through endRun(), which frees the data,
 * closes the report and emits runEnded(). The members hold the state of a single run, so a second
 * one is turned away while m_running is set.
 */
#include "execution/ScriptRunner.h"

#include "execution/BoundedText.h"
#include "execution/Browser.h"
#include "execution/EventPump.h"
#include "execution/PageWaiter.h"
#include "execution/RunData.h"
#include "execution/RunJournal.h"
#include "execution/RunObserver.h"
#include "execution/RunReport.h"
#include "execution/ScriptLine.h"
#include "execution/TextFile.h"

// m_journal is built from m_environment because the parameter has been moved from by then;
// m_environment must therefore stay declared before m_journal.
ScriptRunner::ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment, QObject* parent)
    : QObject(parent), m_browser(browser), m_waiter(waiter), m_driver(browser, waiter),
      m_environment(std::move(environment)), m_journal(RunJournal::forEnvironment(m_environment))
{
    // The driver asks through this check, so requestStop() needs to do no more than set the flag
    // and wake the driver.
    m_driver.setStopCheck([this] { return m_stopRequested; });
    m_driver.setMessages([this](const QString& text) { message(text); });
    connect(&browser, &Browser::dialogAnswered, this, [this](const PageDialog& dialog) {
        if (m_running)
            message(m_driver.where() + dialog.describe());
    });
}

// Defined here, where RunData is a complete type: the header just declares it, and a unique_ptr
// needs the full type to delete it.
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setPageCamera(PageCamera* camera)
{
    // Only for the journal, which names the file: a picture costs a moment that a run keeping none
    // should not pay.
    m_driver.setPageCamera(m_journal ? camera : nullptr);
}

void ScriptRunner::requestStop()
{
    if (!m_running)
        return;
    // Set before recheck(), because the driver's stop check reads this flag. Outside a run the
    // call does nothing, and start() clears the flag, so an old request cannot stop a later run.
    m_stopRequested = true;
    m_driver.recheck(); // a page wait ends now, not when the page next reports
}

ScriptRunner::Result ScriptRunner::RunScript(const QString& FileList, qint16 delit, qint32 datasets,
                                             RunStart startedBy)
{
    // The run state exists once; a second run started from inside the wait (a timer, a button) would
    // overwrite the first one's, so it is refused.
    if (m_running)
        return {Outcome::Busy, 0, false};
    // The connection is made before start(), because a run can end inside start() itself, for
    // instance when the script is missing; its runEnded() would otherwise be missed and the wait
    // would not end.
    return EventPump::await<Result>([&](std::function<void(Result)> done) {
        connect(
            this, &ScriptRunner::runEnded, this, [done](const Result& result) { done(result); },
            Qt::SingleShotConnection);
        start(FileList, delit, datasets, startedBy);
    });
}

bool ScriptRunner::start(const QString& FileList, qint16 delit, qint32 datasets, RunStart startedBy)
{
    if (m_running)
        return false;
    m_running = true;
    m_stopRequested = false;
    m_pass = 0;
    Q_EMIT runningChanged(true);
    // No dialog of the page may hold up a run, with or without a person at the window.
    m_browser.setAnswersDialogs(true);
    // Has to exist before begin(): showError() and failure() write to it without a null check, and
    // begin() may call them at once.
    m_runReport = std::make_unique<RunReport>();
    m_runReport->script = FileList;
    m_runReport->startedBy = startedBy;
    m_runReport->start = QDateTime::currentDateTime();
    begin(FileList, delit, datasets);
    // True says that the run was taken on, not that it is still going: begin() may have ended it
    // already.
    return true;
}

void ScriptRunner::endRun(Result result)
{
    // The data file's lock goes with it, before anyone hears of the end.
    m_data.reset();
    result.sent = m_sent;
    result.refused = m_refused;
    // settlePass() raises m_errorCount for refused passes and for those not through, so the
    // difference is the latter: 5 errors with 2 refused leave 3.
    result.notThrough = m_errorCount - m_refused;

    m_browser.setAnswersDialogs(false);
    m_runReport->end = QDateTime::currentDateTime();
    m_runReport->outcome = result.outcome;
    if (m_observer)
        m_observer->runEnded(*m_runReport);
    if (m_journal)
        m_journal->runEnded(*m_runReport);
    m_runReport.reset();
    m_scriptRunning = false;
    // Cleared before the signals, so that a slot that asks isRunning() finds the run over.
    m_running = false;
    Q_EMIT runningChanged(false);
    // Comes last, as it hands the result to a RunScript() that is waiting.
    Q_EMIT runEnded(result);
}

void ScriptRunner::begin(const QString& path, qint16 delit, qint32 datasets)
{
    m_errorCount = 0;
    m_sent = 0;
    m_refused = 0;
    m_data = std::make_unique<RunData>(m_environment, path, delit, datasets); // seeds the random generator
    m_data->setReporter([this](RunData::Report kind, const QString& text) {
        if (kind == RunData::Report::Fault)
            failure(text);
        else
            message(text);
    });
    setErrorLabel();
    m_data->LoadReplacements();

    m_scriptText.clear();
    m_lines.clear();
    m_lineNumbers.clear();
    // Hands over the emptied lists as well, so that a run ending before the new script is read
    // does not leave the driver with the previous one.
    m_driver.setScript(m_lines, m_lineNumbers);
    // A special file gets past this test on purpose and is judged by readRegular() below, which
    // gives the more exact error.
    if (!TextFile::fileExists(path) && !TextFile::isSpecialFile(path)) {
        showError(QString(), QStringLiteral("Script file '%1' don't exists!").arg(boundedText(path)));
        endRun({Outcome::EndedEarly, m_errorCount, false});
        return;
    }
    // A pipe would hold the run up for good, and a huge file fill the memory.
    const TextFile::Contents script = TextFile::readRegular(path, TextFile::kScriptLimit);
    using Status = TextFile::Contents::Status;
    if (script.status == Status::NotRegular || script.status == Status::TooLarge) {
        showError(QString(),
                  QStringLiteral("Script file '%1' cannot be run: %2").arg(boundedText(path), script.error));
        endRun({Outcome::EndedEarly, m_errorCount, false});
        return;
    }

    const QStringList allLines = TextFile::decodeLines(script.bytes);
    for (int index = 0; index < allLines.size(); ++index) {
        if (allLines.at(index).isEmpty())
            continue;
        m_lines.append(allLines.at(index));
        // Empty lines are dropped but keep their place in the count, so messages can name the line
        // as an editor shows it: an address, an empty line and a command give two lines numbered 1
        // and 3. A line of blanks is not empty and stays.
        m_lineNumbers.append(index + 1);
        m_scriptText += allLines.at(index);
        m_scriptText += QLatin1String("\r\n");
    }
    m_itemCount = ScriptLine::countValueLines(m_lines);
    m_driver.setScript(m_lines, m_lineNumbers);

    if (m_lines.isEmpty() || !ScriptLine::isStartAddress(m_lines.first())) {
        showError(QStringLiteral("Script Error"),
                  QStringLiteral("The first line of the script must be the URL."));
        endRun({Outcome::EndedEarly, m_errorCount, false});
        return;
    }

    // A site that cannot even show its start page would only eat the data file's records.
    m_driver.openAndWait(
        m_lines.first(),
        {Step::NotThrough,
         QStringLiteral("the address cannot be opened: %1").arg(boundedText(m_lines.first().trimmed()))},
        [this](const Step& start) { onStartPage(start); });
}

void ScriptRunner::onStartPage(const Step& start)
{
    if (start.kind == Step::Stopped) {
        endRun({Outcome::Stopped, m_errorCount, false});
        return;
    }
    if (start.kind == Step::NotThrough) {
        failure(
            QStringLiteral("The start page could not be loaded, so nothing was sent: %1").arg(start.reason));
        endRun({Outcome::GaveUp, m_errorCount, false});
        return;
    }

    // The data is prepared after the start page has loaded; a run that fails or is stopped before
    // that never gets to this call. No value back means there are no passes to make.
    const auto passes = m_data->PrepareData(m_lines, m_itemCount);
    if (!passes) {
        endRun({Outcome::EndedEarly, m_errorCount, m_data->faulted()});
        return;
    }
    m_passCount = passes->passCount;
    m_firstLine = passes->firstCommandLine;
    m_scriptRunning = true;
    m_notThroughInARow = 0;
    beginPass(1);
}

void ScriptRunner::beginPass(int pass)
{
    // Tested before the stop request: with 3 passes, a stop that arrives once the third has
    // finished still ends as Completed. A count of 0 completes without a pass.
    if (pass > m_passCount) {
        finishPasses(Outcome::Completed);
        return;
    }
    if (m_stopRequested) {
        finishPasses(Outcome::Stopped);
        return;
    }
    setProgressLabel(pass, m_passCount);
    m_pass = pass;
    m_passStart = QDateTime::currentDateTime();
    m_passClock.start();
    // The callback gives the driver the value for a line. std::nullopt stands for a refused
    // record, which keeps it apart from a value that is merely empty.
    m_driver.runPass(
        pass, m_firstLine,
        [this](const QString& line) -> std::optional<QString> {
            const RunData::Evaluation evaluation = m_data->EvaluateValue(line);
            if (evaluation.refused)
                return std::nullopt;
            return evaluation.value;
        },
        [this](const Pass& result) { onPassEnded(result); });
}

void ScriptRunner::onPassEnded(const Pass& result)
{
    // A refused record leaves the page where it was: its picture is taken now.
    if (result.outcome == PassOutcome::Refused || result.outcome == PassOutcome::NotThrough)
        m_driver.noteFailingPage([this, result] { settlePass(result); });
    else
        settlePass(result);
}

// Books one finished pass and decides whether another follows. The order matters: the report reads
// the current record, so it has to come before EndPass() and AdvanceRecord() move the data on.
void ScriptRunner::settlePass(const Pass& result)
{
    const int pass = m_pass;
    if (result.outcome == PassOutcome::WentThrough)
        ++m_sent;
    if (result.outcome == PassOutcome::Refused)
        ++m_refused;
    if (result.outcome == PassOutcome::Refused || result.outcome == PassOutcome::NotThrough) {
        ++m_errorCount;
        setErrorLabel();
    }
    reportPass(pass, m_passCount, result, *m_data);
    const bool keptUp = m_data->EndPass(result.outcome);
    m_data->AdvanceRecord();
    // A pass that was not tried counts neither as sent nor as an error; it means that the run was
    // stopped.
    if (result.outcome == PassOutcome::NotTried) {
        finishPasses(Outcome::Stopped);
        return;
    }
    if (!keptUp) {
        finishPasses(Outcome::GaveUp);
        return;
    }
    // A refused record says nothing about the site, either way.
    if (result.outcome == PassOutcome::NotThrough)
        ++m_notThroughInARow;
    else if (result.outcome == PassOutcome::WentThrough)
        m_notThroughInARow = 0;
    // The streak grows by one and the run ends on reaching the limit, so equality is enough. Not
    // through, refused, not through makes 2; a pass that went through sets it back to 0. On the
    // last pass there is nothing left to spare, so the run ends as Completed.
    if (m_notThroughInARow == NotThroughInARowToGiveUp && pass < m_passCount) {
        failure(QStringLiteral(
                    "%1 passes in a row did not go through, so the run stops here: the records not yet "
                    "tried stay in the data file")
                    .arg(NotThroughInARowToGiveUp));
        finishPasses(Outcome::GaveUp);
        return;
    }
    beginPass(pass + 1);
}

void ScriptRunner::finishPasses(Outcome outcome)
{
    // FinishData() is told true for a completed run alone. faulted() is read after it, and before
    // endRun() destroys m_data.
    m_driver.landLastSteps([this, outcome] {
        m_data->FinishData(outcome == Outcome::Completed);
        endRun({outcome, m_errorCount, m_data->faulted()});
    });
}

void ScriptRunner::reportPass(int pass, int passCount, const Pass& result, const RunData& data)
{
    PassReport report;
    report.script = m_runReport->script;
    report.runStart = m_runReport->start;
    report.pass = pass;
    report.passCount = passCount;
    if (data.usesData()) {
        report.dataFile = data.dataPath();
        report.dataLine = data.currentRecordLine();
        report.record = data.currentRecord();
    }
    report.outcome = result.outcome;
    report.reason = result.reason;
    report.scriptLine = result.scriptLine;
    report.start = m_passStart;
    report.durationMs = m_passClock.elapsed();
    report.formLeft = m_driver.formLeft();
    if (report.failed()) {
        // A failed pass reports the address noted at the failure, any other the page the browser
        // shows now. The picture is saved before passEnded() below, so that the report already
        // carries it.
        report.address = m_driver.failingAddress();
        const QImage picture = m_driver.takeFailingPicture();
        if (m_journal && !picture.isNull())
            report.picture = m_journal->savePicture(picture, report);
    } else {
        report.address = m_browser.locationUrl();
    }
    m_driver.takeFailingPicture();

    // Counts every pass reported, also one not tried, so the three counts below can add up to
    // less: 2 sent, 1 refused and 1 not tried make 4 passes.
    ++m_runReport->passes;
    switch (report.outcome) {
    case PassOutcome::WentThrough:
        ++m_runReport->sent;
        break;
    case PassOutcome::Refused:
        ++m_runReport->refused;
        break;
    case PassOutcome::NotThrough:
        ++m_runReport->notThrough;
        break;
    case PassOutcome::NotTried:
        break;
    }
    if (m_observer)
        m_observer->passEnded(report);
    if (m_journal)
        m_journal->passEnded(report);
}

// Notes the fault in the report even without an observer. It leaves m_errorCount alone, which
// counts failed passes; failure() does the same.
void ScriptRunner::showError(const QString& title, const QString& text)
{
    m_runReport->faults.append(text);
    if (m_observer)
        m_observer->showError(title, text);
}

void ScriptRunner::message(const QString& text)
{
    if (m_observer)
        m_observer->runMessage(text);
}

void ScriptRunner::failure(const QString& text)
{
    m_runReport->faults.append(text);
    if (m_observer)
        m_observer->runFailure(text);
}

void ScriptRunner::setErrorLabel()
{
    if (m_observer)
        m_observer->errorLabelChanged(QStringLiteral("Error: %1").arg(m_errorCount));
}

void ScriptRunner::setProgressLabel(int pass, int passCount)
{
    if (m_observer)
        m_observer->progressChanged(QStringLiteral("Executed: %1 / %2").arg(pass).arg(passCount));
}
