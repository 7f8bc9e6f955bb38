#include "execution/run/PassDriver.h"

#include "core/BoundedText.h"
#include "core/Conversions.h"
#include "execution/page/Browser.h"
#include "execution/page/FormKey.h"
#include "execution/page/FormSending.h"
#include "execution/page/PageCamera.h"
#include "execution/page/PageOpening.h"
#include "execution/page/PageWaiter.h"
#include "execution/script/Script.h"
#include "execution/script/ScriptLine.h"

#include <QBuffer>
#include <QFuture>
#include <QImage>

#include <utility>

namespace {

QByteArray pngOf(const QImage& picture)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return {};
    return buffer.data();
}

std::optional<ScriptLine::FieldLine> submitLine(const QString& line)
{
    if (ScriptLine::isAddressLine(line))
        return std::nullopt;
    auto field = ScriptLine::splitFieldLine(line);
    if (!field || field->kind != ScriptLine::FieldType::Submit)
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

PassDriver::PassDriver(Browser& browser, PageWaiter& waiter, QObject* parent)
    : QObject(parent), m_browser(browser), m_waiter(waiter), m_elementWait(browser)
{
}

void PassDriver::setScript(const Script& script)
{
    m_lines = script.lines;
    m_lineNumbers = script.lineNumbers;
    m_pass = 0;
    m_scriptLine = 1;
    m_unwaitedSteps = false;
}

void PassDriver::recheck()
{
    m_waiter.recheck();
}

QString PassDriver::where() const
{
    if (m_pass == 0)
        return QStringLiteral("Script line %1: ").arg(m_scriptLine);
    return QStringLiteral("Pass %1, script line %2: ").arg(m_pass).arg(m_scriptLine);
}

int PassDriver::pageTimeoutSeconds() const
{
    return m_waiter.timeoutSeconds();
}

void PassDriver::runPass(int pass, int firstLine, Values values, std::function<void(Pass)> done)
{
    m_pass = pass;
    m_values = std::move(values);
    m_passDone = std::move(done);
    m_index = firstLine - 1;
    m_sent = 0;
    m_lastSentNothing.reset();
    m_sentButtons.reset();
    m_sentIndex.reset();
    m_formLeft = false;
    m_earlierFormLeft = false;
    m_filled.clear();
    m_failingPageNoted = false;
    nextLine();
}

void PassDriver::nextLine()
{
    if (m_inLoop) {
        m_again = true;
        return;
    }
    m_inLoop = true;
    do {
        m_again = false;
        runLine();
    } while (m_again);
    m_inLoop = false;
}

void PassDriver::runLine()
{
    if (m_index >= m_lines.size()) {
        endPass(m_lastSentNothing.value_or(Pass()));
        return;
    }
    if (stopRequested()) {
        endPass(stoppedPass(m_index));
        return;
    }
    const int index = m_index;
    m_scriptLine = m_lineNumbers.at(index);
    const QString& line = m_lines.at(index);
    const auto submit = submitLine(line);
    const auto sentLine = m_sentIndex ? submitLine(m_lines.at(*m_sentIndex)) : std::nullopt;
    if (submit && sentLine && m_sentButtons && namesAnotherButton(*submit, *sentLine) &&
        m_sentButtons->contains(submit->element)) {
        ++m_index; // an alternative to the button just pressed
        nextLine();
        return;
    }
    m_sentButtons.reset();
    m_sentIndex.reset();
    // Which buttons the form has is only asked for when the next line may be an alternative.
    const auto next = submit && index + 1 < m_lines.size() ? submitLine(m_lines.at(index + 1)) : std::nullopt;
    const bool readButtons = next && namesAnotherButton(*next, *submit);
    runCommandLine(line, readButtons,
                   [this, index, readButtons](const Step& step, const std::optional<QStringList>& buttons) {
                       onStep(index, step, buttons, readButtons);
                   });
}

void PassDriver::onStep(int index, const Step& step, const std::optional<QStringList>& buttons,
                        bool readButtons)
{
    switch (step.kind) {
    case Step::Next:
        break;
    case Step::Sent:
        ++m_sent;
        m_lastSentNothing.reset();
        m_sentIndex = index;
        if (readButtons)
            m_sentButtons = buttons.value_or(QStringList());
        break;
    case Step::SentNothing:
        m_lastSentNothing = Pass{PassOutcome::NotThrough, step.reason, m_lineNumbers.at(index)};
        break;
    case Step::Refused:
        // The record's own form never went: a form sent before it was another one's.
        m_earlierFormLeft = m_earlierFormLeft || m_formLeft;
        m_formLeft = false;
        endPass({PassOutcome::Refused, step.reason, m_lineNumbers.at(index)});
        return;
    case Step::RefusedBySite: {
        const Pass pass{PassOutcome::RefusedBySite, step.reason, m_lineNumbers.at(index)};
        returnToTheForm(index + 1, [this, pass] { endPass(pass); });
        return;
    }
    case Step::NotThrough: {
        const Pass pass{PassOutcome::NotThrough, step.reason, m_lineNumbers.at(index)};
        returnToTheForm(index + 1, [this, pass] { endPass(pass); });
        return;
    }
    case Step::Stopped:
        endPass(stoppedPass(index));
        return;
    }
    m_index = index + 1;
    nextLine();
}

PassDriver::Pass PassDriver::stoppedPass(int index) const
{
    // The record went out when the pass has sent its forms and none is left to send; otherwise it was
    // not sent, or only in part, and stays for the next run.
    for (int rest = index; rest < m_lines.size(); ++rest) {
        if (isSubmitLine(m_lines.at(rest)))
            return {PassOutcome::NotTried, {}, 0};
    }
    return {m_sent > 0 && !m_lastSentNothing ? PassOutcome::WentThrough : PassOutcome::NotTried, {}, 0};
}

void PassDriver::endPass(const Pass& pass)
{
    // The next pass may start from inside the answer: this pass's state is left alone from here on.
    const auto done = std::move(m_passDone);
    m_passDone = {};
    done(pass);
}

void PassDriver::returnToTheForm(int index, std::function<void()> done)
{
    // The pass is over, but a script leads the browser back to its form with address lines: those still
    // run, so that one page that failed does not make the next passes fail on the wrong page.
    noteFailingPage([this, index, done = std::move(done)] { openAddressLines(index, done); });
}

void PassDriver::openAddressLines(int index, std::function<void()> done)
{
    while (index < m_lines.size() && !stopRequested() && !ScriptLine::isAddressLine(m_lines.at(index)))
        ++index;
    if (index >= m_lines.size() || stopRequested()) {
        done();
        return;
    }
    openAndWait(m_lines.at(index), {},
                [this, index, done = std::move(done)](const Step&) { openAddressLines(index + 1, done); });
}

void PassDriver::runCommandLine(const QString& line, bool readButtons,
                                std::function<void(Step, std::optional<QStringList>)> done)
{
    // An address that cannot be opened is a failed step like any other: skipped.
    if (ScriptLine::isAddressLine(line)) {
        openAndWait(line, {Step::Next, {}}, [done = std::move(done)](const Step& step) { done(step, {}); });
        return;
    }

    // A line with fewer than three fields would act on whatever the line before named: skip it.
    const auto field = ScriptLine::splitFieldLine(line);
    if (!field) {
        done({}, {});
        return;
    }

    using ScriptLine::FieldType;
    const FieldType type = field->kind;
    const QString& element = field->element;
    QString value;
    if (type != FieldType::Submit) {
        const std::optional<QString> evaluated = m_values(line);
        if (!evaluated) {
            done({Step::Refused, QStringLiteral("the record does not have the fields the script needs")}, {});
            return;
        }
        value = *evaluated;
    }

    const FormKey form = FormKey::fromText(field->formKey);
    std::optional<PageAction> action;
    switch (type) {
    case FieldType::Submit:
        submitAndWait(form, element, readButtons, std::move(done));
        return;
    case FieldType::SelectOne:
        action = PageAction::selectOne(form, element, value, toWholeNumber(value));
        break;
    case FieldType::Radio:
        if (const auto position = toWholeNumber(value))
            action = PageAction::clickRadio(form, element, *position);
        break;
    case FieldType::SelectMultiple:
        if (const auto position = toWholeNumber(value))
            action = PageAction::selectMultiple(form, element, *position);
        break;
    case FieldType::Checkbox:
        if (const auto checked = toTruthValue(value))
            action = PageAction::setChecked(form, element, *checked);
        break;
    case FieldType::Link:
        // The link's page is not waited for: the next line runs at once.
        if (const auto position = toWholeNumber(element))
            action = PageAction::clickLink(*position);
        break;
    case FieldType::Value:
    case FieldType::Password:
    case FieldType::Hidden:
        action = PageAction::setValue(form, element, value);
        break;
    }
    if (!action) {
        done({}, {});
        return;
    }
    act(*action, std::move(done));
}

void PassDriver::act(const PageAction& action, std::function<void(Step, std::optional<QStringList>)> done)
{
    // A field or link that the page builds late is waited for while the page is still changing.
    m_elementWait.start(
        [this, action](std::function<void(bool)> answer) { m_browser.act(action, this, answer); },
        [this] { return stopRequested(); }, this,
        [this, action, done = std::move(done)](bool acted) {
            if (acted) {
                m_unwaitedSteps = true;
                noteFilled(action);
            }
            done({}, {});
        });
}

void PassDriver::openAndWait(const QString& address, Step unusable, std::function<void(Step)> done)
{
    PageOpening::start(
        m_browser, m_waiter, address, [this] { return stopRequested(); }, this,
        [this, unusable, done = std::move(done)](const PageOpening::Opening& opening) {
            if (opening.end != PageOpening::End::NotOpened) {
                m_unwaitedSteps = false;
                m_filled.clear();
            }
            switch (opening.end) {
            case PageOpening::End::PageCame:
                done({});
                return;
            case PageOpening::End::NotOpened:
                // Said as the opening says it, unless the caller has words of its own.
                done(unusable.kind == Step::NotThrough && unusable.reason.isEmpty()
                         ? Step{Step::NotThrough, opening.failure}
                         : unusable);
                return;
            case PageOpening::End::LoadFailed:
            case PageOpening::End::TimedOut:
                done({Step::NotThrough, opening.failure});
                return;
            case PageOpening::End::Cancelled:
                break;
            }
            done({Step::Stopped, {}});
        });
}

void PassDriver::submitAndWait(const FormKey& form, const QString& button, bool readButtons,
                               std::function<void(Step, std::optional<QStringList>)> done)
{
    const QStringList filled = filledIn(form);
    // A form that the pass filled nothing of is only the one meant when it has the button named: a
    // login form gone once logged in leaves a search box as form 0.
    const bool buttonRequired = filled.isEmpty() && !button.isEmpty();
    // This step decides the pass from now on: a form sent before it (a login, a search) was not the
    // record's own.
    m_earlierFormLeft = m_earlierFormLeft || m_formLeft;
    m_formLeft = false;
    FormSending::Options options;
    // A form that went out is followed to its page even when a stop comes, so that its record is
    // known to be sent and is not sent again.
    options.followOnceSent = true;
    options.readButtons = readButtons;
    FormSending::start(
        m_browser, m_waiter, m_elementWait, PageAction::submitForm(form, button, buttonRequired),
        [this] { return stopRequested(); }, options, this,
        [this, button, buttonRequired, filled, done = std::move(done)](const FormSending::Sending& sending) {
            if (sending.wentOut()) {
                m_unwaitedSteps = false;
                m_filled.clear();
            }
            // Once it started a navigation or a request of the page's own, the form has left the
            // browser, whatever becomes of the answer; unless not even a connection to the server could
            // be made.
            m_formLeft = sending.wentOut() &&
                         !(sending.end == FormSending::End::LoadFailed && m_browser.lastLoad().noConnection);
            Step step{Step::Sent, {}};
            switch (sending.end) {
            case FormSending::End::PageCame:
            case FormSending::End::RequestAnswered:
                checkRefusal(filled, sending.buttons, done);
                return;
            case FormSending::End::Cancelled:
                step = {Step::Stopped, {}};
                break;
            case FormSending::End::NotThere:
                step = {Step::SentNothing,
                        buttonRequired
                            ? QStringLiteral("the form to send, with its button \"%1\", is not on the page")
                                  .arg(boundedText(button))
                            : QStringLiteral("the form to send is not on the page")};
                break;
            case FormSending::End::NothingSent:
                step = {Step::SentNothing,
                        QStringLiteral("the form sent nothing (the page's own script held it back)")};
                break;
            case FormSending::End::LoadFailed:
                step = {Step::NotThrough,
                        QStringLiteral("the page after sending could not be loaded: %1").arg(sending.detail)};
                break;
            case FormSending::End::TimedOut:
                step = {
                    Step::NotThrough,
                    QStringLiteral("no answer to the sending within %1 s").arg(m_waiter.timeoutSeconds())};
                break;
            }
            done(step, sending.buttons);
        });
}

void PassDriver::checkRefusal(const QStringList& filled, std::optional<QStringList> buttons,
                              std::function<void(Step, std::optional<QStringList>)> done)
{
    const Step sent{Step::Sent, {}};
    // Only a form that the pass filled can be known again on the page that answers it.
    if (filled.isEmpty() || m_errorMarks.isEmpty()) {
        done(sent, buttons);
        return;
    }
    m_browser.readRefusal(
        m_browser.lastSentForm(), filled, m_errorMarks, this,
        [this, sent, buttons, done = std::move(done)](const PageRefusal& refusal) {
            if (refusal.marksInvalid && !m_errorMarksRefused && m_message) {
                m_errorMarksRefused = true;
                m_message(where() +
                          QStringLiteral("the setting \"errormarks\" is no list of CSS selectors, so a "
                                         "form shown again is not looked at for the site's errors: %1")
                              .arg(boundedText(m_errorMarks)));
            }
            if (!refusal.refused) {
                done(sent, buttons);
                return;
            }
            done({Step::RefusedBySite,
                  QStringLiteral("refused by the site: %1").arg(boundedText(refusal.words))},
                 buttons);
        });
}

QStringList PassDriver::filledIn(const FormKey& form) const
{
    for (const auto& filled : m_filled) {
        if (filled.first == form)
            return filled.second;
    }
    return {};
}

void PassDriver::noteFilled(const PageAction& action)
{
    if (action.kind == PageAction::Kind::ClickLink) {
        m_filled.clear(); // the link leads to another page
        return;
    }
    for (auto& filled : m_filled) {
        if (filled.first == action.form) {
            if (!filled.second.contains(action.element))
                filled.second.append(action.element);
            return;
        }
    }
    m_filled.append({action.form, {action.element}});
}

void PassDriver::landLastSteps(std::function<void()> done)
{
    // A link clicked last, or a field whose page script moves on, starts a request that ending now
    // would cut off: it gets the page-wait limit to arrive.
    if (!m_unwaitedSteps) {
        done();
        return;
    }
    m_unwaitedSteps = false;
    m_waiter.startNavigationWait(LastStepGraceMs, [this,
                                                   done = std::move(done)](const PageWaiter::Wait& wait) {
        if (m_message && wait.end == PageWaiter::End::TimedOut)
            m_message(where() + QStringLiteral("the page that the last lines opened did not come within %1 s")
                                    .arg(m_waiter.timeoutSeconds()));
        else if (m_message && wait.end == PageWaiter::End::LoadFailed)
            m_message(where() + QStringLiteral("the page that the last lines opened could not be loaded: %1")
                                    .arg(wait.detail));
        done();
    });
}

void PassDriver::noteFailingPage(std::function<void()> then)
{
    if (m_failingPageNoted) {
        then();
        return;
    }
    m_failingPageNoted = true;
    m_failingAddress = m_browser.locationUrl();
    if (!m_camera) {
        then();
        return;
    }
    m_camera->takePicture(this, [this, then = std::move(then)](const QImage& picture) {
        // Said rather than left out in silence: the journal then shows no picture where one was due.
        if (picture.isNull()) {
            if (m_message)
                m_message(where() + QStringLiteral("no picture of the failing page could be taken: the page "
                                                   "was not drawn in time, or is gone"));
            then();
            return;
        }
        // Compressing a page-sized picture takes a tenth of a second, which the other pages would
        // otherwise stand still for. The answer is dropped with this driver.
        QtFuture::makeReadyFuture()
            .then(QtFuture::Launch::Async, [picture] { return pngOf(picture); })
            .then(this, [this, then = std::move(then)](QByteArray png) {
                m_failingPicture = std::move(png);
                then();
            });
    });
}

QByteArray PassDriver::takeFailingPicture()
{
    return std::exchange(m_failingPicture, QByteArray());
}
