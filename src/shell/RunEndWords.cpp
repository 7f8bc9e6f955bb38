/*
 * Collects what happens during a run and turns it, with the final report, into the text of one
 * message. runStarts clears the object, failure, note and passEnded gather while the run goes, and
 * runEnded puts the paragraphs together without changing anything. The counts of records come from
 * the report; the reasons and the whole-run failures come from what was gathered. An empty result
 * means that there is nothing to say.
 */
#include "shell/RunEndWords.h"

#include "core/BoundedText.h"
#include "execution/run/RunReport.h"

namespace {

QString records(int count)
{
    return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

/// "2 records went through, 1 was refused and 1 did not go through": the kinds that happened, the first
/// with its noun; those that went through only when `withSent`.
QString kinds(const RunTally& tally, bool withSent)
{
    QStringList parts;
    // Only the first part carries the noun, and a count of 0 adds no part: with 0 sent, 1 refused
    // and 3 not through, the result is "1 record was refused and 3 did not go through".
    const auto add = [&parts](int count, const QString& one, const QString& more) {
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(
                parts.isEmpty() ? records(count) : QString::number(count), count == 1 ? one : more));
    };
    if (withSent)
        add(tally.sent, QStringLiteral("went through"), QStringLiteral("went through"));
    add(tally.refused, QStringLiteral("was refused"), QStringLiteral("were refused"));
    add(tally.notThrough, QStringLiteral("did not go through"), QStringLiteral("did not go through"));
    if (parts.size() < 2)
        return parts.join(QString());
    // Taken out before the join, so that the last part follows "and" and does not appear among the
    // commas too.
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

// Replaces every member by its default, m_errorShown included, so errorShown counts only when it
// is called after this.
void RunEndWords::runStarts()
{
    *this = RunEndWords();
}

void RunEndWords::failure(const QString& text)
{
    // A problem of the data file or "error.txt" is said once a run however many records meet it.
    if (!m_failures.contains(text))
        m_failures.append(text);
}

void RunEndWords::note(const QString& text)
{
    m_notes.append(text);
}

// Keeps what the closing text needs of a pass. The first pass and the later ones set separate
// flags, because runEnded gives its advice about the start address only when both are set.
void RunEndWords::passEnded(const PassReport& report)
{
    m_passCount = report.passCount;
    if (report.pass == 1 && report.outcome == PassOutcome::WentThrough)
        m_firstWentThrough = true;
    if (report.pass > 1 && report.outcome == PassOutcome::NotThrough)
        m_laterNotThrough = true;
    if (!report.failed())
        return;
    const QString reason = report.reason.isEmpty() ? QStringLiteral("no reason was given") : report.reason;
    // Equal reasons share one entry: failures for A, B and A leave A with 2 and B with 1, in that
    // order.
    for (auto& [known, count] : m_reasons) {
        if (known == reason) {
            ++count;
            return;
        }
    }
    m_reasons.append({reason, 1});
}

// The paragraph on how the run as a whole came out, or an empty string when the outcome needs none
// or the other paragraphs have to explain it.
QString RunEndWords::account(const RunReport& report) const
{
    const bool withData = !report.dataFile.isEmpty();
    switch (report.outcome) {
    case RunOutcome::Stopped: {
        if (!withData)
            return QStringLiteral("The run was stopped before the end of the script.");
        QString said = QStringLiteral("The run was stopped: %1 sent; the records not yet tried stay in the "
                                      "data file.")
                           .arg(report.sent == 1 ? QStringLiteral("1 record was")
                                                 : QStringLiteral("%1 records were").arg(report.sent));
        // The sentence before has already given the number sent, so kinds leaves it out here.
        if (report.errorCount() > 0)
            said += QLatin1Char(' ') + kinds(report, false) + QLatin1Char('.');
        return said;
    }
    case RunOutcome::EndedEarly:
        if (report.dataFileMissing)
            return QStringLiteral("The data file that the script names was not found, so nothing was sent: "
                                  "%1 (a relative path is looked for in the current folder, then beside "
                                  "the script)")
                .arg(boundedText(report.dataFile));
        // Left empty so that runEnded turns to the failures, then the notes, then its general
        // sentence.
        return {};
    case RunOutcome::GaveUp:
    case RunOutcome::Completed:
        if (report.errorCount() == 0)
            return {};
        if (!withData)
            return QStringLiteral("The run did not go through.");
        return kinds(report, true) + QLatin1Char('.');
    case RunOutcome::Busy:
        break;
    }
    return {};
}

QString RunEndWords::reasons() const
{
    QStringList lines{QStringLiteral("Why:")};
    for (qsizetype index = 0; index < m_reasons.size() && index < ReasonsNamed; ++index)
        lines.append(QStringLiteral("%1: %2").arg(records(m_reasons.at(index).second),
                                                  boundedText(m_reasons.at(index).first)));
    // With five different reasons, three are named and 5 - 3 = 2 gives "and 2 other reasons"; with
    // three or fewer the line is left out.
    if (const qsizetype more = m_reasons.size() - ReasonsNamed; more > 0)
        lines.append(more == 1 ? QStringLiteral("and 1 other reason")
                               : QStringLiteral("and %1 other reasons").arg(more));
    return lines.join(QLatin1Char('\n'));
}

// Joins the paragraphs in a fixed order: outcome and failures, reasons, advice, error file,
// report. Those without content are left out, so no blank gaps arise.
QString RunEndWords::runEnded(const RunReport& report) const
{
    if (m_errorShown || report.outcome == RunOutcome::Busy)
        return {};
    QStringList paragraphs;
    const QString told = account(report);
    // A run that gave up says first why, in the words that its log and the service use as well.
    if (report.outcome == RunOutcome::GaveUp)
        paragraphs.append(m_failures);
    if (!told.isEmpty())
        paragraphs.append(told);
    if (report.outcome != RunOutcome::GaveUp)
        paragraphs.append(m_failures);
    // Has to come before the reasons and the error file are added, since it asks whether the
    // outcome and the failures have left the text empty.
    if (paragraphs.isEmpty() && report.outcome == RunOutcome::EndedEarly) {
        paragraphs.append(m_notes);
        if (paragraphs.isEmpty())
            paragraphs.append(QStringLiteral("The run ended before anything was sent."));
    }
    if (!m_reasons.isEmpty())
        paragraphs.append(reasons());
    if (report.laterPassesStranded && m_firstWentThrough && m_laterNotThrough)
        paragraphs.append(QStringLiteral(
            "The first record went through, but records after it did not: each record starts on the page "
            "that the one before left, and that page does not show the form again. End the script with its "
            "start address (its first line), so that every record finds its form."));
    if (!report.errorFile.isEmpty())
        paragraphs.append(QStringLiteral("The records that were refused or did not go through are in %1.")
                              .arg(boundedText(report.errorFile)));
    if (!m_reasons.isEmpty())
        paragraphs.append(QStringLiteral("Each of them, with its reason and a picture of its page, is in the "
                                         "report: quillan-run --report > report.html"));
    return paragraphs.join(QStringLiteral("\n\n"));
}
