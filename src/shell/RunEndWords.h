#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct PassReport;
struct RunReport;

/// What the main window says once a run started with "Run script" is over, put in the words of the
/// person who started it: how many records went through, were refused or did not go through, why (the
/// first reasons, each with the number of records it stopped), where "error.txt" took them and how to
/// see the report. A run that ended early or was stopped says so; a data file found nowhere is named.
/// The run's own terms (its passes, its lines of progress) stay inside.
class RunEndWords
{
public:
    /// So many reasons are named; the rest are counted.
    static constexpr int ReasonsNamed = 3;

    /// A run begins: nothing of the one before counts any more.
    void runStarts();
    /// A message box said why the run could not start (the script missing, its first line no address):
    /// nothing is added to it.
    void errorShown() { m_errorShown = true; }
    /// What went wrong with the run as a whole, in the run's own words, which are kept.
    void failure(const QString& text);
    /// A note of the run (about the data file, a dialog of the page), said only when a run that ended
    /// early has nothing else to say for itself.
    void note(const QString& text);
    void passEnded(const PassReport& report);
    /// The text of the box for the run that has ended; empty when every record went through and nothing
    /// went wrong, or when a box said already why it could not start.
    QString runEnded(const RunReport& report) const;

    /// Passes as the run counted them, from the last pass that ended; 0 before any ended.
    int passCount() const { return m_passCount; }

private:
    QString account(const RunReport& report) const;
    QString reasons() const;

    bool m_errorShown = false;
    QStringList m_failures;
    QStringList m_notes;
    QList<QPair<QString, int>> m_reasons; ///< in the order they first came, with their records
    int m_passCount = 0;
    bool m_firstWentThrough = false;
    bool m_laterNotThrough = false; ///< a record after the first did not go through
};
