#include "execution/ScriptRunner.h"

#include "execution/BoundedText.h"
#include "execution/Browser.h"
#include "execution/Conversions.h"
#include "execution/FormKey.h"
#include "execution/FormSending.h"
#include "execution/PageCamera.h"
#include "execution/PageWaiter.h"
#include "execution/RunData.h"
#include "execution/RunJournal.h"
#include "execution/RunObserver.h"
#include "execution/RunReport.h"
#include "execution/ScriptLine.h"
#include "execution/TextFile.h"

namespace {

std::optional<ScriptLine::FieldLine> submitLine(const QString& line)
{
    if (ScriptLine::isAddressLine(line))
        return std::nullopt;
    auto field = ScriptLine::splitFieldLine(line);
    if (!field || field->type != QLatin1String("submit"))
        return std::nullopt;
    return field;
}

bool isSubmitLine(const QString& line)
{
    return submitLine(line).has_value();
}

// A submit line right after one that presses another button of the same form: a script written for a
// form with several buttons (Save, Preview) lists each of them, and they are alternatives.
bool namesAnotherButton(const ScriptLine::FieldLine& next, const ScriptLine::FieldLine& sent)
{
    return FormKey::fromText(next.formKey) == FormKey::fromText(sent.formKey) && next.element != sent.element;
}

} // namespace

ScriptRunner::ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment, QObject* parent)
    : QObject(parent), m_browser(browser), m_waiter(waiter), m_elementWait(browser),
      m_environment(std::move(environment)), m_journal(RunJournal::forEnvironment(m_environment))
{
    connect(&browser, &Browser::dialogAnswered, this, [this](const PageDialog& dialog) {
        if (m_running)
            message(where() + dialog.describe());
    });
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::requestStop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    m_waiter.recheck(); // a page wait ends now, not when the page next reports
}

ScriptRunner::Result ScriptRunner::RunScript(const QString& FileList, qint16 delit, qint32 datasets,
                                             RunStart startedBy)
{
    // The run state exists once; a second run started from inside a wait (a timer, a button) would
    // overwrite the first one's, so it is refused.
    if (m_running)
        return {Outcome::Busy, 0, false};
    m_running = true;
    m_stopRequested = false;
    m_pass = 0;
    m_scriptLine = 1;
    Q_EMIT runningChanged(true);
    // No dialog of the page may hold up a run, with or without a person at the window.
    m_browser.setAnswersDialogs(true);
    m_runReport = std::make_unique<RunReport>();
    m_runReport->script = FileList;
    m_runReport->startedBy = startedBy;
    m_runReport->start = QDateTime::currentDateTime();

    Result result = run(FileList, delit, datasets);
    result.sent = m_sent;
    result.refused = m_refused;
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
    m_running = false;
    Q_EMIT runningChanged(false);
    return result;
}

ScriptRunner::Result ScriptRunner::run(const QString& path, qint16 delit, qint32 datasets)
{
    m_errorCount = 0;
    m_sent = 0;
    m_refused = 0;
    RunData data(m_environment, path, delit, datasets); // seeds the random generator for this run
    data.setReporter([this](RunData::Report kind, const QString& text) {
        if (kind == RunData::Report::Fault)
            failure(text);
        else
            message(text);
    });
    setErrorLabel();
    data.LoadReplacements();

    m_scriptText.clear();
    m_lines.clear();
    m_lineNumbers.clear();
    if (!TextFile::fileExists(path) && !TextFile::isSpecialFile(path)) {
        showError(QString(), QStringLiteral("Script file '%1' don't exists!").arg(boundedText(path)));
        return {Outcome::EndedEarly, m_errorCount, false};
    }
    // A pipe would hold the run up for good, and a huge file fill the memory.
    const TextFile::Contents script = TextFile::readRegular(path, TextFile::kScriptLimit);
    using Status = TextFile::Contents::Status;
    if (script.status == Status::NotRegular || script.status == Status::TooLarge) {
        showError(QString(),
                  QStringLiteral("Script file '%1' cannot be run: %2").arg(boundedText(path), script.error));
        return {Outcome::EndedEarly, m_errorCount, false};
    }

    const QStringList allLines = TextFile::decodeLines(script.bytes);
    for (int index = 0; index < allLines.size(); ++index) {
        if (allLines.at(index).isEmpty())
            continue;
        m_lines.append(allLines.at(index));
        m_lineNumbers.append(index + 1);
        m_scriptText += allLines.at(index);
        m_scriptText += QLatin1String("\r\n");
    }
    const int itemCount = ScriptLine::countValueLines(m_lines);

    if (m_lines.isEmpty() || !ScriptLine::isStartAddress(m_lines.first())) {
        showError(QStringLiteral("Script Error"),
                  QStringLiteral("The first line of the script must be the URL."));
        return {Outcome::EndedEarly, m_errorCount, false};
    }

    // A site that cannot even show its start page would only eat the data file's records.
    const Step start = openAndWait(
        m_lines.first(),
        {Step::NotThrough,
         QStringLiteral("the address cannot be opened: %1").arg(boundedText(m_lines.first().trimmed()))});
    if (start.kind == Step::Stopped)
        return {Outcome::Stopped, m_errorCount, false};
    if (start.kind == Step::NotThrough) {
        failure(
            QStringLiteral("The start page could not be loaded, so nothing was sent: %1").arg(start.reason));
        return {Outcome::GaveUp, m_errorCount, false};
    }

    const auto passes = data.PrepareData(m_lines, itemCount);
    if (!passes)
        return {Outcome::EndedEarly, m_errorCount, data.faulted()};

    m_scriptRunning = true;
    m_unwaitedSteps = false;
    Outcome outcome = Outcome::Completed;
    int notThroughInARow = 0;
    for (int pass = 1; pass <= passes->passCount; ++pass) {
        if (m_stopRequested) {
            outcome = Outcome::Stopped;
            break;
        }
        setProgressLabel(pass, passes->passCount);
        m_pass = pass;
        m_passStart = QDateTime::currentDateTime();
        m_passClock.start();
        m_formLeft = false;
        m_failingPageNoted = false;
        const Pass result = runPass(passes->firstCommandLine, data);
        if (result.outcome == PassOutcome::WentThrough)
            ++m_sent;
        if (result.outcome == PassOutcome::Refused)
            ++m_refused;
        if (result.outcome == PassOutcome::Refused || result.outcome == PassOutcome::NotThrough) {
            ++m_errorCount;
            setErrorLabel();
        }
        reportPass(pass, passes->passCount, result, data);
        const bool keptUp = data.EndPass(result.outcome);
        data.AdvanceRecord();
        if (result.outcome == PassOutcome::NotTried) {
            outcome = Outcome::Stopped;
            break;
        }
        if (!keptUp) {
            outcome = Outcome::GaveUp;
            break;
        }
        // A refused record says nothing about the site, either way.
        if (result.outcome == PassOutcome::NotThrough)
            ++notThroughInARow;
        else if (result.outcome == PassOutcome::WentThrough)
            notThroughInARow = 0;
        if (notThroughInARow == NotThroughInARowToGiveUp && pass < passes->passCount) {
            failure(QStringLiteral(
                        "%1 passes in a row did not go through, so the run stops here: the records not yet "
                        "tried stay in the data file")
                        .arg(NotThroughInARowToGiveUp));
            outcome = Outcome::GaveUp;
            break;
        }
    }
    landLastSteps();
    data.FinishData(outcome == Outcome::Completed);
    return {outcome, m_errorCount, data.faulted()};
}

void ScriptRunner::landLastSteps()
{
    // A link clicked last, or a field whose page script moves on, starts a request that ending now
    // would cut off: it gets the page-wait limit to arrive.
    if (!m_unwaitedSteps)
        return;
    m_unwaitedSteps = false;
    const PageWaiter::Wait wait = m_waiter.waitForStartedNavigation(LastStepGraceMs);
    if (wait.end == PageWaiter::End::TimedOut)
        message(where() + QStringLiteral("the page that the last lines opened did not come within %1 s")
                              .arg(m_waiter.timeoutSeconds()));
    else if (wait.end == PageWaiter::End::LoadFailed)
        message(
            where() +
            QStringLiteral("the page that the last lines opened could not be loaded: %1").arg(wait.detail));
}

QString ScriptRunner::where() const
{
    if (m_pass == 0)
        return QStringLiteral("Script line %1: ").arg(m_scriptLine);
    return QStringLiteral("Pass %1, script line %2: ").arg(m_pass).arg(m_scriptLine);
}

ScriptRunner::Pass ScriptRunner::runPass(int firstLine, RunData& data)
{
    int sent = 0;
    // The last submit step decides: when it sent nothing, the record did not go through, although an
    // earlier one that found no form (a login form shown only once) is skipped as any missing step is.
    std::optional<Pass> lastSentNothing;
    // The submit controls of the form that the line before sent, for the alternatives that follow it.
    std::optional<QStringList> sentButtons;
    std::optional<ScriptLine::FieldLine> sentLine;
    for (int index = firstLine - 1; index < m_lines.size(); ++index) {
        if (!m_stopRequested) {
            m_scriptLine = m_lineNumbers.at(index);
            const QString& line = m_lines.at(index);
            const auto submit = submitLine(line);
            if (submit && sentLine && sentButtons && namesAnotherButton(*submit, *sentLine) &&
                sentButtons->contains(submit->element))
                continue; // an alternative to the button just pressed
            sentButtons.reset();
            sentLine.reset();
            // Which buttons the form has is only asked for when the next line may be an alternative.
            const auto next =
                submit && index + 1 < m_lines.size() ? submitLine(m_lines.at(index + 1)) : std::nullopt;
            QStringList buttons;
            const bool readButtons = next && namesAnotherButton(*next, *submit);
            const Step step = runCommandLine(line, data, readButtons ? &buttons : nullptr);
            switch (step.kind) {
            case Step::Next:
                continue;
            case Step::Sent:
                ++sent;
                lastSentNothing.reset();
                sentLine = submit;
                if (readButtons)
                    sentButtons = buttons;
                continue;
            case Step::SentNothing:
                lastSentNothing = Pass{PassOutcome::NotThrough, step.reason, m_lineNumbers.at(index)};
                continue;
            case Step::Refused:
                return {PassOutcome::Refused, step.reason, m_lineNumbers.at(index)};
            case Step::NotThrough:
                returnToTheForm(index + 1);
                return {PassOutcome::NotThrough, step.reason, m_lineNumbers.at(index)};
            case Step::Stopped:
                break;
            }
        }
        // Stopped before this line. The record went out when the pass has sent its forms and none is
        // left to send; otherwise it was not sent, or only in part, and stays for the next run.
        for (int rest = index; rest < m_lines.size(); ++rest) {
            if (isSubmitLine(m_lines.at(rest)))
                return {PassOutcome::NotTried, {}, 0};
        }
        return {sent > 0 && !lastSentNothing ? PassOutcome::WentThrough : PassOutcome::NotTried, {}, 0};
    }
    if (lastSentNothing)
        return *lastSentNothing;
    return {};
}

void ScriptRunner::returnToTheForm(int firstLine)
{
    // The pass is over, but a script leads the browser back to its form with address lines: those still
    // run, so that one page that failed does not make the next passes fail on the wrong page.
    noteFailingPage();
    for (int index = firstLine; index < m_lines.size() && !m_stopRequested; ++index) {
        if (ScriptLine::isAddressLine(m_lines.at(index)))
            openAndWait(m_lines.at(index), {});
    }
}

ScriptRunner::Step ScriptRunner::runCommandLine(const QString& line, RunData& data, QStringList* buttons)
{
    // An address that cannot be opened is a failed step like any other: skipped.
    if (ScriptLine::isAddressLine(line))
        return openAndWait(line, {Step::Next, {}});

    // A line with fewer than three fields would act on whatever the line before named: skip it.
    const auto field = ScriptLine::splitFieldLine(line);
    if (!field)
        return {};

    const QString& type = field->type;
    const QString& element = field->element;
    QString value;
    if (type != QLatin1String("submit")) {
        const RunData::Evaluation evaluation = data.EvaluateValue(line);
        if (evaluation.refused)
            return {Step::Refused, QStringLiteral("the record does not have the fields the script needs")};
        value = evaluation.value;
    }

    const FormKey form = FormKey::fromText(field->formKey);
    if (type == QLatin1String("submit"))
        return submitAndWait(form, element, buttons);
    // A field or link that the page builds late is waited for while the page is still changing.
    const auto act = [this](const std::function<bool()>& step) {
        if (m_elementWait.run(step, [this] { return m_stopRequested; }))
            m_unwaitedSteps = true;
    };
    if (type == QLatin1String("select-one")) {
        const auto position = toWholeNumber(value);
        act([&] { return m_browser.selectOne(form, element, value, position); });
    } else if (type == QLatin1String("radio")) {
        if (const auto position = toWholeNumber(value))
            act([&] { return m_browser.clickRadio(form, element, *position); });
    } else if (type == QLatin1String("select-multiple")) {
        if (const auto position = toWholeNumber(value))
            act([&] { return m_browser.selectMultiple(form, element, *position); });
    } else if (type == QLatin1String("checkbox")) {
        if (const auto checked = toTruthValue(value))
            act([&] { return m_browser.setChecked(form, element, *checked); });
    } else if (type == QLatin1String("href")) {
        // The link's page is not waited for: the next line runs at once.
        if (const auto position = toWholeNumber(element))
            act([&] { return m_browser.clickLink(*position); });
    } else {
        act([&] { return m_browser.setValue(form, element, value); });
    }
    return {};
}

ScriptRunner::Step ScriptRunner::openAndWait(const QString& address, Step unusable)
{
    // Set before the navigation starts, so that a page that completes at once still ends the wait.
    m_waiter.setPageLoading(true);
    if (!m_browser.navigate(address)) {
        m_waiter.setPageLoading(false); // nothing is loading: waiting would only run into the limit
        return unusable;
    }
    m_unwaitedSteps = false;
    const PageWaiter::Wait wait = m_waiter.waitForDocument([this] { return m_stopRequested; });
    switch (wait.end) {
    case PageWaiter::End::Completed:
    case PageWaiter::End::NothingSent: // only after a sent form
        return {};
    case PageWaiter::End::LoadFailed:
        return {Step::NotThrough, QStringLiteral("the page could not be loaded: %1").arg(wait.detail)};
    case PageWaiter::End::TimedOut:
        return {Step::NotThrough, QStringLiteral("the page did not come within %1 s: %2")
                                      .arg(m_waiter.timeoutSeconds())
                                      .arg(boundedText(address.trimmed()))};
    case PageWaiter::End::Cancelled:
        break;
    }
    return {Step::Stopped, {}};
}

ScriptRunner::Step ScriptRunner::submitAndWait(const FormKey& form, const QString& button,
                                               QStringList* buttons)
{
    // A form that went out is followed to its page even when a stop comes, so that its record is
    // known to be sent and is not sent again.
    const FormSending::Sending sending = FormSending::send(
        m_browser, m_waiter, m_elementWait, form, button, [this] { return m_stopRequested; }, true, buttons);
    if (sending.wentOut())
        m_unwaitedSteps = false;
    // Once it started a navigation or a request of the page's own, the form has left the browser,
    // whatever becomes of the answer; unless not even a connection to the server could be made.
    if (sending.wentOut() &&
        !(sending.end == FormSending::End::LoadFailed && m_browser.lastLoad().noConnection))
        m_formLeft = true;
    switch (sending.end) {
    case FormSending::End::PageCame:
    case FormSending::End::RequestAnswered:
        break;
    case FormSending::End::Cancelled:
        return {Step::Stopped, {}};
    case FormSending::End::NotThere:
        return {Step::SentNothing, QStringLiteral("the form to send is not on the page")};
    case FormSending::End::NothingSent:
        return {Step::SentNothing,
                QStringLiteral("the form sent nothing (the page's own script held it back)")};
    case FormSending::End::LoadFailed:
        return {Step::NotThrough,
                QStringLiteral("the page after sending could not be loaded: %1").arg(sending.detail)};
    case FormSending::End::TimedOut:
        return {Step::NotThrough,
                QStringLiteral("no answer to the sending within %1 s").arg(m_waiter.timeoutSeconds())};
    }
    return {Step::Sent, {}};
}

void ScriptRunner::noteFailingPage()
{
    if (m_failingPageNoted)
        return;
    m_failingPageNoted = true;
    m_failingAddress = m_browser.locationUrl();
    // Only for the journal, which names the file: a picture costs a moment that a run keeping none
    // should not pay.
    m_failingPicture = m_journal && m_camera ? m_camera->picture() : QImage();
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
    report.formLeft = m_formLeft;
    if (report.failed()) {
        noteFailingPage(); // a refused record leaves the page where it was
        report.address = m_failingAddress;
        if (m_journal && !m_failingPicture.isNull())
            report.picture = m_journal->savePicture(m_failingPicture, report);
    } else {
        report.address = m_browser.locationUrl();
    }
    m_failingPicture = QImage();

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
