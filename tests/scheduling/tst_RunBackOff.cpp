// How long a hot-folder script whose run gave up is held back: tables of run endings against the pause
// that follows, on a clock that the test sets.

#include "scheduling/RunBackOff.h"
#include "support/ManualClock.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using Outcome = RunOutcome;

namespace {

const QString JobScript = QStringLiteral("/hot/job.qls");

Outcome outcomeOf(QChar letter)
{
    switch (letter.unicode()) {
    case 'G':
        return Outcome::GaveUp;
    case 'C':
        return Outcome::Completed;
    case 'E':
        return Outcome::EndedEarly;
    case 'B':
        return Outcome::Busy;
    default:
        return Outcome::Stopped;
    }
}

} // namespace

class TestRunBackOff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseAfterRuns_data();
    void pauseAfterRuns();
    void clockSetBackDoesNotLengthenThePause();
    void memoryGoesWithTheScript();
};

void TestRunBackOff::pauseAfterRuns_data()
{
    // One letter a run, each long after the one before: G gave up, C completed, E ended early (as when
    // the data file is gone), B refused because another run was on, S stopped by the program's end.
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("pauseMinutes"); // after the last run; 0: not held back

    QTest::newRow("never run") << "" << 0;
    QTest::newRow("completed") << "C" << 0;
    QTest::newRow("ended early") << "E" << 0;
    QTest::newRow("gave up") << "G" << 1;
    QTest::newRow("gave up twice") << "GG" << 2;
    QTest::newRow("three times") << "GGG" << 4;
    QTest::newRow("five times") << "GGGGG" << 16;
    QTest::newRow("six times: at most half an hour") << "GGGGGG" << 30;
    QTest::newRow("seven times") << "GGGGGGG" << 30;
    QTest::newRow("a completed run ends it") << "GGGC" << 0;
    QTest::newRow("then a minute again") << "GGGCG" << 1;
    QTest::newRow("a run that ended early ends it") << "GGEG" << 1;
    QTest::newRow("a refused run changes nothing") << "GGBG" << 4;
    QTest::newRow("a stopped run changes nothing") << "GGSG" << 4;
}

void TestRunBackOff::pauseAfterRuns()
{
    QFETCH(QString, runs);
    QFETCH(int, pauseMinutes);
    ManualClock clock;
    RunBackOff backOff(clock);

    for (const QChar run : runs) {
        clock.advance(1h);
        QVERIFY(!backOff.isHeldBack(JobScript));
        backOff.noteRun(JobScript, outcomeOf(run));
    }

    const std::chrono::milliseconds pause = std::chrono::minutes(pauseMinutes);
    if (pause > 0ms) {
        QVERIFY(backOff.isHeldBack(JobScript));
        clock.advance(pause - 1ms);
        QVERIFY(backOff.isHeldBack(JobScript));
        clock.advance(1ms);
    }
    QVERIFY(!backOff.isHeldBack(JobScript));
}

void TestRunBackOff::clockSetBackDoesNotLengthenThePause()
{
    ManualClock clock;
    RunBackOff backOff(clock);
    backOff.noteRun(JobScript, Outcome::GaveUp);

    clock.advance(-24h);
    QVERIFY(backOff.isHeldBack(JobScript));
    clock.advance(RunBackOff::First - 1ms);
    QVERIFY(backOff.isHeldBack(JobScript));
    clock.advance(1ms);
    QVERIFY(!backOff.isHeldBack(JobScript));
}

void TestRunBackOff::memoryGoesWithTheScript()
{
    const QString other = QStringLiteral("/hot/other.qls");
    ManualClock clock;
    RunBackOff backOff(clock);
    backOff.noteRun(JobScript, Outcome::GaveUp);
    clock.advance(1h);
    backOff.noteRun(JobScript, Outcome::GaveUp);

    // Each script has its own.
    QVERIFY(backOff.isHeldBack(JobScript));
    QVERIFY(!backOff.isHeldBack(other));
    backOff.noteRun(other, Outcome::GaveUp);
    backOff.retainOnly({other});
    QVERIFY(backOff.isHeldBack(other));

    // The script left its folder: back again, it runs at once, and a give-up costs a minute again.
    QVERIFY(!backOff.isHeldBack(JobScript));
    backOff.noteRun(JobScript, Outcome::GaveUp);
    clock.advance(RunBackOff::First);
    QVERIFY(!backOff.isHeldBack(JobScript));
}

QTEST_GUILESS_MAIN(TestRunBackOff)
#include "tst_RunBackOff.moc"
