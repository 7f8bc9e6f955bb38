// What a tick of the interval timer decides, and which new schedules "Add" accepts: tables of weekdays,
// intervals, counts and data-record texts.

#include "scheduling/IntervalTick.h"
#include "scheduling/RunQueue.h"
#include "scheduling/ScheduleInput.h"

#include <QTest>

namespace {

// The order is the rule here: position plus one is the weekday number the tests expect, so "Su" is
// 1 and "Sa" is 7. QDate::dayOfWeek() counts differently, with Monday as 1 and Sunday as 7.
const QStringList Days{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// The day comes before the interval in the parameters but after it in the entry. Both are strings,
// so a swap would still compile. The default records text "1" can be read, so it never keeps an
// entry from being due.
ScheduleEntry entry(int slot, const QString& day, const QString& interval, const QString& records = "1")
{
    return {slot, QStringLiteral("/job%1.qls").arg(slot), interval, day, records};
}

} // namespace

// Holds no state: each test builds its own entries or queue, so none depends on another having
// run. Qt Test calls a slot once for each row of the slot with the same name and "_data".
class TestIntervalTick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void weekdayOfADate_data();
    void weekdayOfADate();
    void dayIsTestedAgainstTheWeekday_data();
    void dayIsTestedAgainstTheWeekday();
    void intervalAgainstCount_data();
    void intervalAgainstCount();
    void recordChoiceFromTheRecordsText_data();
    void recordChoiceFromTheRecordsText();
    void dueEntriesInListOrder();
    void acceptedInput_data();
    void acceptedInput();
    void queueHoldsEachEntryOnce();
};

// The dates run from 7 to 13 January, one whole week: day 3 gives Wednesday the 10th and expects
// 4.
void TestIntervalTick::weekdayOfADate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("weekday");
    // 7 January 2024 was a Sunday.
    for (int day = 0; day < 7; ++day)
        QTest::addRow("%s", qPrintable(Days.at(day))) << QDate(2024, 1, 7 + day) << day + 1;
}

void TestIntervalTick::weekdayOfADate()
{
    QFETCH(QDate, date);
    QFETCH(int, weekday);
    QCOMPARE(IntervalTick::weekdayNumber(date), weekday);
    // The number found from a date and the one found from an abbreviation must agree, or an entry
    // would run on the wrong day.
    QCOMPARE(IntervalTick::dayNumbers().value(Days.at(weekday - 1)), weekday);
}

void TestIntervalTick::dayIsTestedAgainstTheWeekday_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("due");
    // Crosses each weekday with each abbreviation: of the 49 rows, only the 7 where both mean the
    // same day are due.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        for (const QString& day : Days)
            QTest::addRow("weekday %d, %s", weekday, qPrintable(day))
                << weekday << day << (Days.indexOf(day) + 1 == weekday);
        // Only the seven abbreviations as written name a day.
        QTest::addRow("weekday %d, lower case", weekday)
            << weekday << Days.at(weekday - 1).toLower() << false;
    }
    QTest::newRow("empty day") << 1 << "" << false;
    // 2 is Monday's number, so nothing but the spelling can make this row false.
    QTest::newRow("day written out") << 2 << "Monday" << false;
}

void TestIntervalTick::dayIsTestedAgainstTheWeekday()
{
    QFETCH(int, weekday);
    QFETCH(QString, day);
    QFETCH(bool, due);
    // Interval "1" at count 1 is due by itself, which leaves the day alone to decide the result.
    QCOMPARE(IntervalTick::isDue(entry(1, day, "1"), weekday, 1), due);
}

// The counts stop at 180 so that an interval of 60 comes due three times, which shows that it
// repeats.
void TestIntervalTick::intervalAgainstCount_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QList<int>>("dueAt"); // counts from 1 to 180 at which the entry runs

    QList<int> everyTick;
    for (int count = 1; count <= 180; ++count)
        everyTick.append(count);
    QList<int> everyFifth;
    for (int count = 5; count <= 180; count += 5)
        everyFifth.append(count);
    QList<int> everySecond;
    for (int count = 2; count <= 180; count += 2)
        everySecond.append(count);
    QList<int> everyFourth;
    for (int count = 4; count <= 180; count += 4)
        everyFourth.append(count);

    QTest::newRow("1") << "1" << everyTick;
    QTest::newRow("60") << "60" << QList<int>{60, 120, 180};
    // The sign does not matter to a remainder of zero: 10 divided by -5 leaves 0 just as 10
    // divided by 5 does.
    QTest::newRow("-5 acts as 5") << "-5" << everyFifth;
    // A half goes to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Rounding halves up
    // would give 3 here, and the entry would first run at count 3 instead of 2.
    QTest::newRow("2.5 rounds to 2") << "2.5" << everySecond;
    QTest::newRow("3.5 rounds to 4") << "3.5" << everyFourth;
    QTest::newRow("blanks around") << " 60 " << QList<int>{60, 120, 180};
    // A valid interval, unlike those in the rows below: its list is empty only because the first
    // multiple lies far beyond 180.
    QTest::newRow("100000") << "100000" << QList<int>{};
    // Zero has to be caught before any remainder is taken, since an integer remainder by zero is
    // undefined in C++.
    QTest::newRow("0 never") << "0" << QList<int>{};
    QTest::newRow("0.4 rounds to 0, never") << "0.4" << QList<int>{};
    QTest::newRow("empty never") << "" << QList<int>{};
    QTest::newRow("no number never") << "hourly" << QList<int>{};
    QTest::newRow("beyond 32 bits never") << "1e12" << QList<int>{};
}

// Collects the counts at which the entry is due and compares the whole list, so a run too many
// fails as surely as a missing one. Weekday 4 is "We", the entry's day.
void TestIntervalTick::intervalAgainstCount()
{
    QFETCH(QString, interval);
    QFETCH(QList<int>, dueAt);
    QList<int> due;
    for (int count = 1; count <= 180; ++count) {
        if (IntervalTick::isDue(entry(1, "We", interval), 4, count))
            due.append(count);
        // On another weekday the interval is never looked at.
        QVERIFY(!IntervalTick::isDue(entry(1, "We", interval), 5, count));
    }
    QCOMPARE(due, dueAt);
}

void TestIntervalTick::recordChoiceFromTheRecordsText_data()
{
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("count"); // RecordChoice::count(), the stored form

    // Empty text still lets an existing entry run, with count 0, although acceptedInput_data()
    // expects the same text to be refused for a new one.
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("5") << "5" << true << 5;
    QTest::newRow("2.5") << "2.5" << true << 2;
    QTest::newRow("3.5") << "3.5" << true << 4;
    // The sign is kept here, whereas a negative interval acts as its positive value.
    QTest::newRow("-1") << "-1" << true << -1;
    // The 0 in this row is a filler: without a choice there is no count to compare.
    QTest::newRow("no number") << "some" << false << 0;
}

void TestIntervalTick::recordChoiceFromTheRecordsText()
{
    QFETCH(QString, records);
    QFETCH(bool, runs);
    QFETCH(int, count);
    const std::optional<RecordChoice> choice = IntervalTick::records(records);
    QCOMPARE(choice.has_value(), runs);
    if (choice)
        QCOMPARE(choice->count(), count);
    // A records text that cannot be read keeps the entry from running rather than run it on a guess.
    QCOMPARE(IntervalTick::isDue(entry(1, "Fr", "1", records), 6, 1), runs);
}

void TestIntervalTick::dueEntriesInListOrder()
{
    // Slots in the order the list shows them, which after deletions and additions is not slot order.
    const QList<ScheduleEntry> entries{entry(7, "Mo", "2"), entry(2, "Mo", "1"), entry(5, "Tu", "1"),
                                       entry(3, "Mo", "3"), entry(9, "Mo", "2")};
    auto slotsDue = [&entries](int weekday, int count) {
        QList<int> numbers;
        for (const ScheduleEntry& due : IntervalTick::dueEntries(entries, weekday, count))
            numbers.append(due.slot);
        return numbers;
    };
    QCOMPARE(slotsDue(2, 1), (QList<int>{2}));
    QCOMPARE(slotsDue(2, 2), (QList<int>{7, 2, 9}));
    // 6 is a multiple of 2, 1 and 3, so all four "Mo" entries are due, in the order 7, 2, 3, 9. At
    // count 2 the entry in slot 3 drops out.
    QCOMPARE(slotsDue(2, 6), (QList<int>{7, 2, 3, 9}));
    QCOMPARE(slotsDue(3, 6), (QList<int>{5}));
    QCOMPARE(slotsDue(1, 6), (QList<int>{}));
    QVERIFY(IntervalTick::dueEntries({}, 2, 1).isEmpty());
}

void TestIntervalTick::acceptedInput_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("records");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "60"
                           << "/jobs/a.qls"
                           << "1" << true;
    QTest::newRow("capital extension") << "60"
                                       << "/jobs/A.QLS"
                                       << "1" << true;
    // The extension may stand anywhere in the path, not just at its end.
    QTest::newRow(".qls inside the path") << "60"
                                          << "/jobs.qls/run"
                                          << "1" << true;
    QTest::newRow("only .txt") << "60"
                               << "/jobs/a.txt"
                               << "1" << false;
    QTest::newRow("empty path") << "60"
                                << ""
                                << "1" << false;
    QTest::newRow("interval 100000") << "100000"
                                     << "/a.qls"
                                     << "1" << true;
    // Rounding would bring this down to the permitted 100000, yet it is refused: the limit applies
    // to the number as typed.
    QTest::newRow("interval 100000.4") << "100000.4"
                                       << "/a.qls"
                                       << "1" << false;
    QTest::newRow("interval 100001") << "100001"
                                     << "/a.qls"
                                     << "1" << false;
    QTest::newRow("interval 1.5") << "1.5"
                                  << "/a.qls"
                                  << "1" << true;
    QTest::newRow("interval negative") << "-5"
                                       << "/a.qls"
                                       << "1" << true;
    QTest::newRow("interval 0") << "0"
                                << "/a.qls"
                                << "1" << false;
    QTest::newRow("interval 0.4") << "0.4"
                                  << "/a.qls"
                                  << "1" << false;
    QTest::newRow("interval empty") << ""
                                    << "/a.qls"
                                    << "1" << false;
    QTest::newRow("interval with letters") << "6o"
                                           << "/a.qls"
                                           << "1" << false;
    QTest::newRow("interval with decimal comma") << "1,5"
                                                 << "/a.qls"
                                                 << "1" << false;
    // Being negative, this value would slip past a check of the upper limit alone.
    QTest::newRow("interval beyond 32 bits") << "-1e12"
                                             << "/a.qls"
                                             << "1" << false;
    QTest::newRow("records 0") << "60"
                               << "/a.qls"
                               << "0" << true;
    QTest::newRow("records 10") << "60"
                                << "/a.qls"
                                << "10" << true;
    QTest::newRow("records 2.5") << "60"
                                 << "/a.qls"
                                 << "2.5" << true;
    QTest::newRow("records empty") << "60"
                                   << "/a.qls"
                                   << "" << false;
    QTest::newRow("records word") << "60"
                                  << "/a.qls"
                                  << "ten" << false;
}

void TestIntervalTick::acceptedInput()
{
    QFETCH(QString, interval);
    QFETCH(QString, path);
    QFETCH(QString, records);
    QFETCH(bool, accepted);
    QCOMPARE(ScheduleInput::isAcceptable(interval, path, records), accepted);
}

void TestIntervalTick::queueHoldsEachEntryOnce()
{
    RunQueue queue;
    QVERIFY(queue.enqueue(3));
    QVERIFY(queue.enqueue(1));
    // A refused duplicate also leaves the order alone: 3 keeps its place at the head.
    QVERIFY(!queue.enqueue(3));
    QVERIFY(queue.enqueue(2));
    QCOMPARE(queue.waiting(), (QList<int>{3, 1, 2}));

    // Taking 1 out of the middle leaves 3 and 2 in their order.
    queue.remove(1);
    QCOMPARE(queue.takeFirst(), 3);
    // A refused run goes back to the head, and is not doubled by being queued again meanwhile.
    queue.putBack(3);
    QVERIFY(!queue.enqueue(3));
    QCOMPARE(queue.waiting(), (QList<int>{3, 2}));
    QCOMPARE(queue.takeFirst(), 3);
    QCOMPARE(queue.takeFirst(), 2);
    // An empty queue answers with no value, so a caller has to check before using the slot number.
    QCOMPARE(queue.takeFirst(), std::nullopt);
}

// These tests need no window system or browser engine, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestIntervalTick)
#include "tst_IntervalTick.moc"
