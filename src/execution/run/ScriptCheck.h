#pragma once

#include "execution/page/ElementWait.h"
#include "execution/records/RunEnvironment.h"
#include "execution/script/Script.h"
#include "execution/script/ScriptLine.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class Browser;
struct FormKey;
class PageWaiter;
class RunData;

/// Checks a script against its site before anything is sent, for an operator whose site has changed.
///
/// It opens the start page and walks the first pass with the first record up to the first submit line,
/// reading the page only (forms, their controls, the options of lists, the links): it fills in nothing,
/// clicks nothing and sends nothing. Address lines before that submit line are opened, as the run opens
/// them; a link is only looked for, so the lines after it are checked on the page the link is on. Pages
/// behind the first submit line stay unseen. Every record of the data file is then tried with the run's
/// own value functions, and each that the run would refuse is named. A script whose later passes would
/// start on a page that the check cannot see, where their first form may not be, is named too. No file
/// is written: not the data
/// file, not "error.txt", not the progress record of a run cut short.
class ScriptCheck
{
public:
    struct Result
    {
        /// The check could not start (the script cannot be run, its start page not loaded): why, in the
        /// words a run uses.
        QString notStarted;
        /// What the run would miss, one line each, in the order found: the page's first, then the records.
        QStringList findings;
        /// One line: how far the check saw and what it found.
        QString summary;
    };

    ScriptCheck(Browser& browser, PageWaiter& waiter, RunEnvironment environment);

    /// How long a form, control, option or link that the page builds late is waited for.
    ElementWait& elementWait() { return m_elementWait; }

    Result check(const QString& scriptPath);

private:
    void walk(int firstIndex, RunData& data);
    void checkRecords(int firstIndex, int records, RunData& data);
    /// Passes after the first start on the page that the one before left: a script that fills a form
    /// first and ends on the page its last submit line leads to may find that form there no more.
    void checkLaterPasses(int firstIndex, int passes);
    /// Opens an address and waits for its page; why the page did not come, or nothing.
    QString openFailure(const QString& address);
    void checkFieldLine(const FormKey& form, ScriptLine::FieldType type, const QString& element,
                        const QString& value, bool valueKnown);
    bool formThere(const FormKey& form);
    bool elementThere(const FormKey& form, const QString& element);
    /// Asks `there` until it holds, while the page is still being built (see ElementWait).
    bool waitFor(const std::function<bool()>& there);
    void find(const QString& text);

    Browser& m_browser;
    PageWaiter& m_waiter;
    ElementWait m_elementWait;
    RunEnvironment m_environment;

    Script m_script;
    int m_scriptLine = 0;         ///< of the line being checked
    int m_walkedTo = 0;           ///< the script line where the walk ended
    QString m_walkEnd;            ///< how the walk ended, for the summary
    QSet<QString> m_missingForms; ///< found missing on the current page, so said once
    QStringList m_findings;
};
