#pragma once

#include "execution/page/ElementWait.h"
#include "execution/page/FormKey.h"
#include "execution/page/PageAction.h"
#include "execution/records/PassOutcome.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Browser;
class PageCamera;
class PageWaiter;
struct Script;

/// Drives the passes of a run on one page: runs a pass's lines in its browser, each step started when
/// the one before has answered, and reports how the pass ended. It knows of its record only the values
/// of the field lines, so that a run may hand records to several pages.
///
/// Its steps react to the page's answers and timers; nothing here waits on the spot. A step that ends
/// at once (a line skipped, a value refused) lets the next one follow in the same loop, so a long
/// script or run does not deepen the stack.
class PassDriver : public QObject
{
    Q_OBJECT
public:
    /// How one line ended. SentNothing: a submit step found no form, or its form sent nothing; the
    /// pass goes on, and it decides the pass when no later submit step sends. RefusedBySite: the site
    /// answered a form with that form again and its error marks.
    struct Step
    {
        enum Kind { Next, Sent, SentNothing, Refused, RefusedBySite, NotThrough, Stopped };
        Kind kind = Next;
        QString reason;
    };
    struct Pass
    {
        PassOutcome outcome = PassOutcome::WentThrough;
        QString reason;
        int scriptLine = 0; ///< in the script file, from 1
    };
    /// The value of a field line for the pass's record; nothing when the record does not have the
    /// fields that the line needs.
    using Values = std::function<std::optional<QString>(const QString& line)>;

    /// How long a run's last steps that do not wait for a page may take to start a navigation.
    static constexpr int LastStepGraceMs = 500;

    PassDriver(Browser& browser, PageWaiter& waiter, QObject* parent = nullptr);

    ElementWait& elementWait() { return m_elementWait; }
    /// The script whose lines the passes run.
    void setScript(const Script& script);
    /// Asked between steps and by the waits: true ends the pass at its next step.
    void setStopCheck(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    /// Receives the messages of the steps ("Pass p, script line n: ...").
    void setMessages(std::function<void(const QString&)> message) { m_message = std::move(message); }
    /// CSS selectors of the marks by which a site shows that it refused a form (see
    /// Browser::readRefusal()); empty: a form shown again is never taken for a refusal.
    void setErrorMarks(const QString& errorMarks) { m_errorMarks = errorMarks; }
    /// Takes the picture of a page where a pass failed; null: no pictures.
    void setPageCamera(PageCamera* camera) { m_camera = camera; }
    /// A stop was asked for: a page wait ends now.
    void recheck();

    /// Opens the address and waits for its page; `unusable` is the step when it cannot be opened at all
    /// (a NotThrough without reason takes the opening's, which names the address).
    void openAndWait(const QString& address, Step unusable, std::function<void(Step)> done);
    /// Makes pass `pass` (from 1) from script line `firstLine` (1-based among the lines) on.
    void runPass(int pass, int firstLine, Values values, std::function<void(Pass)> done);
    /// Follows a navigation that the steps after the latest page wait started (see LastStepGraceMs).
    void landLastSteps(std::function<void()> done);

    /// "Pass p, script line n: " for the line being run, or "Script line n: " before the passes.
    QString where() const;
    int pageTimeoutSeconds() const;
    /// The form of the pass's latest submit step, the one that decides the pass, left the browser.
    bool formLeft() const { return m_formLeft; }
    /// A form of an earlier submit step of the pass (a login, a search) left the browser.
    bool earlierFormLeft() const { return m_earlierFormLeft; }
    /// Keeps the address and the picture of the page where the pass failed, before anything leads the
    /// browser away; `then` follows once they are kept. The picture is taken and made a PNG while the
    /// loop goes on, so that the run's other pages keep going meanwhile.
    void noteFailingPage(std::function<void()> then);
    const QString& failingAddress() const { return m_failingAddress; }
    /// The picture as the bytes of a PNG file; empty when none was taken.
    QByteArray takeFailingPicture();

private:
    void nextLine();
    void runLine();
    void onStep(int index, const Step& step, const std::optional<QStringList>& buttons, bool readButtons);
    /// The pass was stopped before line `index`.
    Pass stoppedPass(int index) const;
    /// After a pass that did not go through: runs its address lines from `index` (0-based) on.
    void returnToTheForm(int index, std::function<void()> done);
    void openAddressLines(int index, std::function<void()> done);
    void endPass(const Pass& pass);
    void runCommandLine(const QString& line, bool readButtons,
                        std::function<void(Step, std::optional<QStringList>)> done);
    void act(const PageAction& action, std::function<void(Step, std::optional<QStringList>)> done);
    void submitAndWait(const FormKey& form, const QString& button, bool readButtons,
                       std::function<void(Step, std::optional<QStringList>)> done);
    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }
    /// The form's controls that field lines filled on the page shown now.
    QStringList filledIn(const FormKey& form) const;
    void noteFilled(const PageAction& action);
    /// After a sent form whose answer came: the site's refusal, or a sent step.
    void checkRefusal(const QStringList& filled, std::optional<QStringList> buttons,
                      std::function<void(Step, std::optional<QStringList>)> done);

    Browser& m_browser;
    PageWaiter& m_waiter;
    ElementWait m_elementWait;
    std::function<bool()> m_stopRequested;
    std::function<void(const QString&)> m_message;
    QString m_errorMarks;
    bool m_errorMarksRefused = false; ///< the page took them for no list of selectors, which was said
    PageCamera* m_camera = nullptr;
    QStringList m_lines;
    QList<int> m_lineNumbers;

    bool m_unwaitedSteps = false; ///< a step acted since the latest page wait and did not wait itself
    int m_pass = 0;               ///< being made, from 1; 0 before the passes
    int m_scriptLine = 1;         ///< in the script file, of the line being run

    // The pass being made.
    Values m_values;
    std::function<void(Pass)> m_passDone;
    int m_index = 0;
    int m_sent = 0;
    /// The last submit step decides: when it sent nothing, the record did not go through, although an
    /// earlier one that found no form (a login form shown only once) is skipped as any missing step is.
    std::optional<Pass> m_lastSentNothing;
    /// The submit controls of the form that the line before sent, for the alternatives that follow it.
    std::optional<QStringList> m_sentButtons;
    std::optional<int> m_sentIndex; ///< the line that sent it
    bool m_formLeft = false;
    bool m_earlierFormLeft = false;
    /// Per form, the controls that field lines filled since the page came: a submit line for a form
    /// that none filled may name the wrong form, and a form shown again is the one sent when it holds them.
    QList<QPair<FormKey, QStringList>> m_filled;
    bool m_failingPageNoted = false;
    QString m_failingAddress;
    QByteArray m_failingPicture; ///< PNG

    // Steps that end at once go on in the loop of nextLine().
    bool m_inLoop = false;
    bool m_again = false;
};
