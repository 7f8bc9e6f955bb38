#pragma once

// What the throughput and soak benchmarks share: quillan-run's script and data file for the bench
// form, the list of page counts to measure, and the server-side check of what arrived.

#include <QList>
#include <QString>
#include <QStringList>

class TestHttpServer;

struct RecordedRequest;

namespace FormRuns {

void print(const QString& text);

/// Listens on 127.0.0.1 and serves the form at /form and the page after sending it at /sent; false,
/// and said, when it cannot listen.
bool serveForm(TestHttpServer& server);

/// Writes bench.qls and data.txt into `folder`: the script fills the form at `formAddress` with each
/// of `records` records (BenchForm::record), sends it and loads the form again.
bool writeScript(const QString& folder, const QString& formAddress, int records);

/// "1,2,3" as page counts, each at least 1; empty when the text is not such a list.
QList<int> pageCounts(const QString& text);

/// The arguments that ask quillan-run for `pages` pages: none for one page, so that a runner without
/// the option runs the one-page series as before.
QStringList pagesArguments(int pages);

/// What reached the server's form handler during one run of `records` records.
class Arrivals
{
public:
    Arrivals(const QList<RecordedRequest>& posts, int records);

    /// Records that arrived once, with their values.
    int once() const { return once(0, m_counts.size()); }
    /// Records of [from, to) that never arrived.
    int missing(int from, int to) const;
    /// Sends beyond the first of records of [from, to).
    int repeated(int from, int to) const;
    int once(int from, int to) const;
    /// Sends that are no record (values that belong to none) or carry another record's values.
    int wrong() const { return m_wrong; }
    /// Sends that did not arrive in the records' place (one page must keep their order).
    int outOfOrder() const { return m_outOfOrder; }
    int records() const { return int(m_counts.size()); }
    /// Every record arrived once and nothing else did.
    bool exact() const { return once() == records() && m_wrong == 0; }

private:
    QList<int> m_counts;
    int m_wrong = 0;
    int m_outOfOrder = 0;
};

} // namespace FormRuns
