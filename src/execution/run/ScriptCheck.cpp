/*
 * Tries a script out on its real page without sending a form, and gathers what a run would stumble
 * over. The check opens the start page, prepares the data file and walks the lines with the first
 * record's values up to the first submit line. What lies beyond that is judged from the script and
 * the data file alone. Findings are filed under the current script line, so that number has to be
 * set before anything is reported. Every look at the page is repeated for as long as the element
 * wait allows, and forms found missing are remembered until the next page is opened.
 */
#include "execution/run/ScriptCheck.h"

#include "core/BoundedText.h"
#include "core/Conversions.h"
#include "execution/page/Browser.h"
#include "execution/page/FormKey.h"
#include "execution/page/PageOpening.h"
#include "execution/records/FieldCountWords.h"
#include "execution/records/RunData.h"
#include "execution/script/Script.h"
#include "execution/script/ScriptLine.h"

#include <QScopeGuard>

using ScriptLine::FieldType;

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + boundedText(text) + QLatin1Char('"');
}

// Serves the messages and also as the key of the missing forms. The quotes keep the two kinds
// apart: position 2 gives form 2, the name 2 gives form "2".
QString formText(const FormKey& form)
{
    return form.byPosition ? QStringLiteral("form %1").arg(form.position)
                           : QStringLiteral("form %1").arg(quoted(form.name));
}

QString counted(qsizetype count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace

ScriptCheck::ScriptCheck(Browser& browser, PageWaiter& waiter, RunEnvironment environment)
    : m_browser(browser), m_waiter(waiter), m_elementWait(browser), m_environment(std::move(environment))
{
}

// Two failures leave the check not started, with a reason and no findings: a script that cannot be
// read and a start page that does not come. Everything later becomes a finding, and the check goes
// on as far as it can.
ScriptCheck::Result ScriptCheck::check(const QString& scriptPath)
{
    Result result;
    m_findings.clear();
    m_missingForms.clear();
    Script::Reading reading = Script::read(scriptPath);
    m_script = std::move(reading.script);
    if (!reading.ok()) {
        result.notStarted = reading.error;
        return result;
    }

    // A dialog of the page holds up a check no less than a run.
    m_browser.setAnswersDialogs(true);
    // The guard covers the early return for a failed start page too, so the browser never keeps
    // answering dialogs after a check.
    const auto answerNoMore = qScopeGuard([this] { m_browser.setAnswersDialogs(false); });
    m_scriptLine = m_script.lineNumbers.first();
    const QString startFailure = openFailure(m_script.lines.first());
    if (!startFailure.isEmpty()) {
        result.notStarted = QStringLiteral("The start page could not be loaded: %1").arg(startFailure);
        return result;
    }

    RunData data(m_environment, scriptPath, RecordChoice::eachRecord(), false);
    data.setChangesNothing();
    // Set before the replacements and the data are loaded, so that whatever RunData reports while
    // loading them lands among the findings.
    data.setReporter([this](RunData::Report, const QString& text) { find(text); });
    data.LoadReplacements();
    // The line after the start address is where a data file would be named, so findings about the
    // data carry its number.
    if (m_script.lines.size() > 1)
        m_scriptLine = m_script.lineNumbers.at(1);
    const auto passes = data.PrepareData(m_script.lines, m_script.valueLineCount());
    // No passes and an empty path together mean that the file was not found. Index 1 exists here,
    // because a script that uses data has its data-file line there.
    if (!passes && data.usesData() && data.dataPath().isEmpty())
        find(QStringLiteral("the data file is not there: %1")
                 .arg(boundedText(ScriptLine::parseDataFileLine(m_script.lines.at(1)).path)));

    // The start address is already open and a data-file line is no step on the page, so the walk
    // begins behind them.
    const int firstIndex = data.usesData() ? 2 : 1;
    walk(firstIndex, data);
    // Stays 0 without a data file or when its preparation failed; both checks below then find
    // nothing to do, while the walk has still been made.
    const int records = passes && data.usesData() ? passes->passCount : 0;
    checkLaterPasses(firstIndex, records);
    checkRecords(firstIndex, records, data);

    result.findings = m_findings;
    QString seen = QStringLiteral("the page up to script line %1, %2").arg(m_walkedTo).arg(m_walkEnd);
    if (data.usesData())
        seen +=
            QStringLiteral(", and ") + counted(records, QStringLiteral("record"), QStringLiteral("records"));
    result.summary = QStringLiteral("%1: checked %2; nothing was sent")
                         .arg(m_findings.isEmpty() ? QStringLiteral("No findings")
                                                   : counted(m_findings.size(), QStringLiteral("finding"),
                                                             QStringLiteral("findings")),
                              seen);
    return result;
}

// Goes through the lines in the order of a pass. How far it came and why it ended are kept for the
// summary; the reason set at the start stands when the loop runs out of lines.
void ScriptCheck::walk(int firstIndex, RunData& data)
{
    m_walkedTo = m_script.lineNumbers.first();
    m_walkEnd = QStringLiteral("the script has no submit line");
    for (int index = firstIndex; index < m_script.lines.size(); ++index) {
        const QString& line = m_script.lines.at(index);
        m_scriptLine = m_script.lineNumbers.at(index);
        m_walkedTo = m_scriptLine;
        if (ScriptLine::isAddressLine(line)) {
            // The page is really opened, as the lines that follow have to be looked for on it.
            // When it does not come the walk ends, since they would otherwise be checked against
            // the wrong page.
            const QString failure = openFailure(line);
            if (failure.isEmpty())
                continue;
            find(failure);
            m_walkEnd = QStringLiteral("whose page did not come");
            return;
        }
        // A line of fewer than three fields is skipped by the run as well.
        const auto field = ScriptLine::splitFieldLine(line);
        if (!field)
            continue;
        const FormKey form = FormKey::fromText(field->formKey);
        if (field->kind == FieldType::Submit) {
            // Only the form is looked for, not the button. The walk ends whether it is there or
            // not, as the page behind this line appears only by sending.
            formThere(form);
            m_walkEnd = QStringLiteral("the first submit line");
            return;
        }
        // The walk takes the first record, as the first pass does.
        const RunData::Evaluation value = data.EvaluateValue(0, line);
        checkFieldLine(form, field->kind, field->element, value.value, !value.refused);
    }
}

// Narrows down step by step: the form, the element in it, then the option or button that the value
// picks. The first miss ends the line, so one line gives at most one finding here. Types without a
// choice to make are done once their element is found.
void ScriptCheck::checkFieldLine(const FormKey& form, FieldType type, const QString& element,
                                 const QString& value, bool valueKnown)
{
    if (type == FieldType::Link) {
        const auto position = toWholeNumber(element);
        if (!position)
            return; // the run skips it as well
        // Declared outside the condition so that the finding tells the count of the last look.
        // Positions start at 0: with 3 links, 0 to 2 are there and 3 is reported.
        qsizetype count = 0;
        const bool there = waitFor([&] {
            const auto links = m_browser.links();
            count = links ? links->size() : 0;
            return *position >= 0 && *position < count;
        });
        if (!there)
            find(QStringLiteral("link %1 is not on the page (it has %2)")
                     .arg(*position)
                     .arg(counted(count, QStringLiteral("link"), QStringLiteral("links"))));
        return;
    }
    if (!formThere(form))
        return;
    if (!elementThere(form, element)) {
        find(QStringLiteral("field %1 is not in %2").arg(quoted(element), formText(form)));
        return;
    }

    const bool selectOne = type == FieldType::SelectOne;
    if (selectOne || type == FieldType::SelectMultiple) {
        // Asked once without waiting, because the element has just been found; having no option
        // texts now means that it is another kind of control.
        if (!m_browser.optionTexts(form, element)) {
            find(QStringLiteral("field %1 in %2 is no list").arg(quoted(element), formText(form)));
            return;
        }
        // A record the run refuses gives no value to look for; the record's finding says so.
        const auto position = toWholeNumber(value);
        // A single choice may be given as a text, so only the multiple one needs a number to go
        // on. This also guarantees the position that its finding below reads.
        if (!valueKnown || (!selectOne && !position))
            return;
        qsizetype count = 0;
        const bool there = waitFor([&] {
            const auto texts = m_browser.optionTexts(form, element);
            count = texts ? texts->size() : 0;
            // A single choice is met by an option's exact text or by a position: for the options
            // A, B and C, both "B" and "2" pass, while "3" does not. A multiple choice goes by
            // position alone.
            return (selectOne && texts && texts->contains(value)) ||
                   (position && *position >= 0 && *position < count);
        });
        if (!there && selectOne)
            find(QStringLiteral("list %1 has no option %2").arg(quoted(element), quoted(value)));
        else if (!there)
            find(QStringLiteral("list %1 has no option at position %2 (it has %3)")
                     .arg(quoted(element))
                     .arg(*position)
                     .arg(counted(count, QStringLiteral("option"), QStringLiteral("options"))));
        return;
    }

    if (type == FieldType::Radio) {
        const auto position = toWholeNumber(value);
        if (!valueKnown || !position)
            return;
        // A group of one, or a button found by its id, is no list: it has the one button.
        qsizetype count = 1;
        const bool there = waitFor([&] {
            const auto controls = m_browser.formElements(form);
            qsizetype named = 0;
            for (const PageElement& control : controls.value_or(QList<PageElement>()))
                named += control.name == element ? 1 : 0;
            // Three controls of that name allow the positions 0 to 2; with none of that name the
            // count is still 1, so position 0 passes.
            count = qMax<qsizetype>(1, named);
            return *position >= 0 && *position < count;
        });
        if (!there)
            find(QStringLiteral("radio group %1 has no button at position %2 (it has %3)")
                     .arg(quoted(element))
                     .arg(*position)
                     .arg(counted(count, QStringLiteral("button"), QStringLiteral("buttons"))));
    }
}

// Concerns only runs of two or more records, as the first pass starts on the freshly opened start
// page.
void ScriptCheck::checkLaterPasses(int firstIndex, int passes)
{
    if (passes < 2)
        return;
    // Nothing after the last submit line leads anywhere: the next pass starts on the page it opened,
    // which only sending shows.
    const int lastSubmit = m_script.strandingSubmit(firstIndex);
    if (lastSubmit < 0)
        return;
    const auto first = ScriptLine::splitFieldLine(m_script.lines.at(firstIndex));
    // The walk may have stopped at an earlier submit line, so the number is moved to the one that
    // strands the later passes.
    m_scriptLine = m_script.lineNumbers.at(lastSubmit);
    find(QStringLiteral("%1 start on the page that this submit line leads to, which a check cannot see; "
                        "unless that page shows %2 again, only the first record is sent: end the script "
                        "with its start address")
             .arg(passes == 2 ? QStringLiteral("pass 2 would")
                              : QStringLiteral("passes 2 to %1 would").arg(passes),
                  formText(FormKey::fromText(first->formKey))));
}

// Needs no page, so it also covers the value lines behind the first submit line, which the walk
// does not reach.
void ScriptCheck::checkRecords(int firstIndex, int records, RunData& data)
{
    // Each record as a pass would take it: the run's own value functions refuse it or not.
    for (int record = 0; record < records; ++record) {
        for (int index = firstIndex; index < m_script.lines.size(); ++index) {
            const QString& line = m_script.lines.at(index);
            if (ScriptLine::isAddressLine(line))
                continue;
            const auto field = ScriptLine::splitFieldLine(line);
            if (!field || field->kind == FieldType::Submit)
                continue;
            if (data.EvaluateValue(record, line).refused) {
                // Added without find(), because the number that helps here is that of the data
                // file's line, not of a script line.
                m_findings.append(QStringLiteral("Data file line %1 would be refused: %2")
                                      .arg(data.recordLine(record))
                                      .arg(fieldCountWords(data.recordValueCount(record), data.itemCount())));
                // One finding per record is enough, even when several of its value lines are
                // refused.
                break;
            }
        }
    }
}

// Returns an empty text when the page came. The missing forms are forgotten first, since a form
// absent from the last page may be on this one.
QString ScriptCheck::openFailure(const QString& address)
{
    m_missingForms.clear();
    const PageOpening::Opening opening = PageOpening::open(m_browser, m_waiter, address);
    return opening.end == PageOpening::End::PageCame ? QString() : opening.failure;
}

// Reports a missing form once per page: with five field lines for the same absent form, the first
// waits and adds the finding, and the other four return at once.
bool ScriptCheck::formThere(const FormKey& form)
{
    const QString key = formText(form);
    if (m_missingForms.contains(key))
        return false;
    if (waitFor([&] { return m_browser.formElements(form).has_value(); }))
        return true;
    m_missingForms.insert(key);
    find(QStringLiteral("%1 is not on the page").arg(key));
    return false;
}

// The order inside the condition matters: the miss is read right after the lookup that left it,
// before another lookup can replace it.
bool ScriptCheck::elementThere(const FormKey& form, const QString& element)
{
    // Looked up as the run looks it up (by name or id): a list answers with its options, any other
    // control with a refusal that is not "no such element".
    return waitFor([&] { return m_browser.optionTexts(form, element) || !m_browser.lastMiss().notThere; });
}

// A condition can fail although its lookup succeeded, as with link 5 on a page of 3 links, and
// then leaves no miss to wait by; the extra lookup supplies one. After a wait that failed, the
// browser's last miss is therefore that of the empty name, not of the element looked for.
bool ScriptCheck::waitFor(const std::function<bool()>& there)
{
    return m_elementWait.run([&] {
        if (there())
            return true;
        // No form has an empty name: the miss tells how long the page has been still.
        m_browser.formElements(FormKey::named(QString()));
        return false;
    });
}

// Takes the line number from m_scriptLine at the moment of the call, so a caller moves that first.
void ScriptCheck::find(const QString& text)
{
    m_findings.append(QStringLiteral("Script line %1: %2").arg(m_scriptLine).arg(text));
}
