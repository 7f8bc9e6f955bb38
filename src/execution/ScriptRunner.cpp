#include "execution/ScriptRunner.h"

#include "execution/Browser.h"
#include "execution/Conversions.h"
#include "execution/FormKey.h"
#include "execution/PageWaiter.h"
#include "execution/RunData.h"
#include "execution/RunObserver.h"
#include "execution/ScriptLine.h"
#include "execution/TextFile.h"

namespace {

QStringList nonEmptyLines(const QStringList& lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept;
}

} // namespace

ScriptRunner::ScriptRunner(Browser& browser, PageWaiter& waiter, RunEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_browser(browser)
    , m_waiter(waiter)
    , m_environment(std::move(environment))
{
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::requestStop()
{
    if (!m_running)
        return;
    // Asked for from an event handled inside a wait; the wait checks the flag after every event.
    m_stopRequested = true;
}

ScriptRunner::Result ScriptRunner::RunScript(const QString& FileList, qint16 delit, qint32 datasets)
{
    // The run state exists once; a second run started from inside a wait (a timer, a button) would
    // overwrite the first one's, so it is refused.
    if (m_running)
        return {Outcome::Busy, 0};
    m_running = true;
    m_stopRequested = false;
    Q_EMIT runningChanged(true);

    const Result result = run(FileList, delit, datasets);

    m_scriptRunning = false;
    m_running = false;
    Q_EMIT runningChanged(false);
    return result;
}

ScriptRunner::Result ScriptRunner::run(const QString& path, qint16 delit, qint32 datasets)
{
    m_errorCount = 0;
    RunData data(m_environment, path, delit, datasets); // seeds the random generator for this run
    setErrorLabel();
    data.LoadReplacements();

    m_scriptText.clear();
    if (!TextFile::fileExists(path)) {
        if (m_observer)
            m_observer->showError(QString(), QStringLiteral("Script file '%1' don't exists!").arg(path));
        return {Outcome::EndedEarly, m_errorCount};
    }

    const QStringList lines = nonEmptyLines(TextFile::readLines(path));
    for (const QString& line : lines) {
        m_scriptText += line;
        m_scriptText += QLatin1String("\r\n");
    }
    const int itemCount = ScriptLine::countValueLines(lines);

    if (lines.isEmpty() || !ScriptLine::isStartAddress(lines.first())) {
        if (m_observer)
            m_observer->showError(QStringLiteral("Script Error"),
                                  QStringLiteral("The first line of the script must be the URL."));
        return {Outcome::EndedEarly, m_errorCount};
    }

    navigateAndWait(lines.first());
    if (m_stopRequested)
        return {Outcome::Stopped, m_errorCount};

    const auto passes = data.PrepareData(lines, itemCount);
    if (!passes)
        return {Outcome::EndedEarly, m_errorCount};

    m_scriptRunning = true;
    for (int pass = 1; pass <= passes->passCount && !m_stopRequested; ++pass) {
        setProgressLabel(pass, passes->passCount);
        for (int index = passes->firstCommandLine - 1; index < lines.size() && !m_stopRequested; ++index) {
            if (!runCommandLine(lines.at(index), data))
                break;
        }
        data.AdvanceRecord();
    }
    // An interrupted run leaves its data file as it was: no record is lost that was not sent.
    if (m_stopRequested)
        return {Outcome::Stopped, m_errorCount};

    data.FinishData();
    return {Outcome::Completed, m_errorCount};
}

bool ScriptRunner::runCommandLine(const QString& line, RunData& data)
{
    if (ScriptLine::isAddressLine(line)) {
        navigateAndWait(line);
        return true;
    }

    // A line with fewer than three fields would act on whatever the line before named: skip it.
    const auto field = ScriptLine::splitFieldLine(line);
    if (!field)
        return true;

    const QString& type = field->type;
    const QString& element = field->element;
    QString value;
    if (type != QLatin1String("submit")) {
        const RunData::Evaluation evaluation = data.EvaluateValue(line);
        if (evaluation.refused) {
            ++m_errorCount;
            setErrorLabel();
            return false;
        }
        value = evaluation.value;
    }

    const FormKey form = FormKey::fromText(field->formKey);
    if (type == QLatin1String("select-one")) {
        m_browser.selectOne(form, element, value, toWholeNumber(value));
    } else if (type == QLatin1String("submit")) {
        m_waiter.setPageLoading(true);
        if (m_browser.submitForm(form))
            m_waiter.waitForPage([this] { return m_stopRequested; });
        else
            m_waiter.setPageLoading(false); // nothing was sent, so no page will come
    } else if (type == QLatin1String("radio")) {
        if (const auto position = toWholeNumber(value))
            m_browser.clickRadio(form, element, *position);
    } else if (type == QLatin1String("select-multiple")) {
        if (const auto position = toWholeNumber(value))
            m_browser.selectMultiple(form, element, *position);
    } else if (type == QLatin1String("checkbox")) {
        if (const auto checked = toTruthValue(value))
            m_browser.setChecked(form, element, *checked);
    } else if (type == QLatin1String("href")) {
        // The link's page is not waited for: the next line runs at once.
        if (const auto position = toWholeNumber(element))
            m_browser.clickLink(*position);
    } else {
        m_browser.setValue(form, element, value);
    }
    return true;
}

void ScriptRunner::navigateAndWait(const QString& address)
{
    // Set before the navigation starts, so that a page that completes at once still ends the wait.
    m_waiter.setPageLoading(true);
    if (m_browser.navigate(address))
        m_waiter.waitForPage([this] { return m_stopRequested; });
    else
        m_waiter.setPageLoading(false); // nothing is loading: waiting would only run into the limit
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
