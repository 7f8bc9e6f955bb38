// Which records a run takes out of its data file, and how a run cut short is finished by the next one:
// the data side alone, on real files in a temporary folder.

#include "execution/records/DataFile.h"
#include "execution/records/ProgressRecord.h"
#include "execution/records/RunData.h"
#include "support/FileBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kFour = "a;\r\nb;\r\nc;\r\nd;\r\n";
const QByteArray kDeleted = "<deleted>";
const QStringList kScript{"http://example.org/", "use{data.txt|;}", "0;text;a;={0}", "0;submit;go;"};

QByteArray readFile(const QString& path)
{
    return readAllOf(path, kDeleted);
}

PassOutcome outcomeOf(QChar letter)
{
    switch (letter.toLatin1()) {
    case 'W':
        return PassOutcome::WentThrough;
    case 'R':
        return PassOutcome::Refused;
    case 'N':
        return PassOutcome::NotThrough;
    default:
        return PassOutcome::NotTried;
    }
}

} // namespace

class TestDataConsumption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void recordLines_data();
    void recordLines();
    void outcomesDecideWhatGoes_data();
    void outcomesDecideWhatGoes();
    void passesInFlightSettleInAnyOrder_data();
    void passesInFlightSettleInAnyOrder();
    void unloggedRecordStays_data();
    void unloggedRecordStays();
    void rewriteKeepsThePermissions();
    void runCutShortIsFinishedByTheNext_data();
    void runCutShortIsFinishedByTheNext();
    void finishingCutShort_data();
    void finishingCutShort();
    void progressRecordThatNoLongerFits();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString dataPath() const { return path("data.txt"); }
    QString progressPath() const { return ProgressRecord::pathFor(dataPath()); }
    std::unique_ptr<RunData> prepared(bool deleteDataFile, qint32 datasets, RunEnvironment environment = {});
    /// Makes one pass per letter (W went through, R refused, N not through, T not tried) and, unless
    /// `crash`, finishes the data file as a run does; `completed` false for a run that was cut short.
    void passes(const QString& outcomes, bool deleteDataFile, qint32 datasets, bool completed = true,
                bool crash = false);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_messages;
    QStringList m_faults; ///< those of m_messages that the run's caller must hear of
};

void TestDataConsumption::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("program"));
    m_messages.clear();
    m_faults.clear();
}

std::unique_ptr<RunData> TestDataConsumption::prepared(bool deleteDataFile, qint32 datasets,
                                                       RunEnvironment environment)
{
    if (environment.programFolder.isEmpty())
        environment = RunEnvironment{path("program"), path("user")};
    auto data = std::make_unique<RunData>(environment, path("run.qls"), RecordChoice::fromCount(datasets),
                                          deleteDataFile);
    data->setReporter([this](RunData::Report kind, const QString& text) {
        m_messages.append(text);
        if (kind == RunData::Report::Fault)
            m_faults.append(text);
    });
    if (!data->PrepareData(kScript, 1))
        return nullptr;
    return data;
}

void TestDataConsumption::passes(const QString& outcomes, bool deleteDataFile, qint32 datasets,
                                 bool completed, bool crash)
{
    auto data = prepared(deleteDataFile, datasets);
    QVERIFY(data);
    for (const QChar letter : outcomes) {
        const std::optional<int> pass = data->startPass();
        QVERIFY(pass);
        QVERIFY(data->EndPass(*pass, outcomeOf(letter)));
    }
    if (!crash)
        data->FinishData(completed);
}

void TestDataConsumption::recordLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<qsizetype>>("lines"); // of each record, as an editor numbers them

    QTest::newRow("LF with empty lines") << QByteArray("a;\n\nb;\n\n\nc;") << QList<qsizetype>{1, 3, 6};
    QTest::newRow("CR LF") << QByteArray("\r\na;\r\n\r\nb;\r\n") << QList<qsizetype>{2, 4};
    QTest::newRow("lone CR") << QByteArray("a;\r\rb;\r") << QList<qsizetype>{1, 3};
    QTest::newRow("LF inside a CR LF line") << QByteArray("a\nx;\r\nb;\r\n") << QList<qsizetype>{1, 2};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF\na;\n") << QList<qsizetype>{2};
}

void TestDataConsumption::recordLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qsizetype>, lines);

    const DataFile file = DataFile::fromBytes(dataPath(), bytes, false);
    QList<qsizetype> found;
    for (qsizetype index = 0; index <= file.recordCount(); ++index)
        found.append(file.lineNumber(index));
    QCOMPARE(found, lines + QList<qsizetype>{0});
    // Asked backwards, as pages that settle their records out of turn ask, each line counts the same.
    QList<qsizetype> backwards;
    for (qsizetype index = file.recordCount() - 1; index >= 0; --index)
        backwards.prepend(file.lineNumber(index));
    QCOMPARE(backwards, lines);
}

void TestDataConsumption::outcomesDecideWhatGoes_data()
{
    QTest::addColumn<qint32>("datasets");
    QTest::addColumn<bool>("deleteDataFile");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QByteArray>("dataAfter");
    QTest::addColumn<QByteArray>("errorLog");

    QTest::newRow("all settled, one empty line left")
        << 4 << false << "WNRW" << true << QByteArray("\r\n") << QByteArray("b;\r\nc;\r\n");
    QTest::newRow("not consuming: the file stays, failures logged")
        << 0 << false << "WNRW" << true << kFour << QByteArray("b;\r\nc;\r\n");
    QTest::newRow("stopped after two: the rest stays")
        << 4 << false << "WW" << false << QByteArray("c;\r\nd;\r\n\r\n") << QByteArray();
    QTest::newRow("stopped in a pass: its record stays")
        << -1 << false << "WT" << false << QByteArray("b;\r\nc;\r\nd;\r\n\r\n") << QByteArray();
    QTest::newRow("stopped before anything went: untouched")
        << -1 << false << "T" << false << kFour << QByteArray();
    QTest::newRow("gave up after three failures: untried stay")
        << -1 << false << "NNN" << false << QByteArray("d;\r\n\r\n") << QByteArray("a;\r\nb;\r\nc;\r\n");
    QTest::newRow("deleting: all settled, deleted")
        << 0 << true << "WWNW" << true << kDeleted << QByteArray("c;\r\n");
    QTest::newRow("deleting, stopped: exactly the rest stays")
        << 0 << true << "WW" << false << QByteArray("c;\r\nd;\r\n") << QByteArray();
    QTest::newRow("deleting, stopped before anything went: untouched")
        << 0 << true << "" << false << kFour << QByteArray();
}

void TestDataConsumption::outcomesDecideWhatGoes()
{
    QFETCH(qint32, datasets);
    QFETCH(bool, deleteDataFile);
    QFETCH(QString, outcomes);
    QFETCH(bool, completed);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);

    QVERIFY(writeWhole(dataPath(), kFour));
    passes(outcomes, deleteDataFile, datasets, completed);
    QCOMPARE(readFile(dataPath()), dataAfter);
    QCOMPARE(readFile(path("program/error.txt")), errorLog.isEmpty() ? kDeleted : errorLog);
    QVERIFY(!QFile::exists(progressPath()));
    QVERIFY(m_messages.isEmpty());
}

void TestDataConsumption::passesInFlightSettleInAnyOrder_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint32>("datasets");
    QTest::addColumn<bool>("deleteDataFile");
    QTest::addColumn<int>("started");          // passes handed out, in data-file order, up to three at once
    QTest::addColumn<QString>("ends");         // "2R 0W": pass 2 refused, then pass 0 went through
    QTest::addColumn<bool>("crash");           // no finish: the next run finishes the file
    QTest::addColumn<QByteArray>("settled");   // the progress record's lines after its head
    QTest::addColumn<QByteArray>("dataAfter"); // once finished, by the run or by the next one
    QTest::addColumn<QByteArray>("errorLog");

    struct Case
    {
        const char* name;
        QByteArray data;
        qint32 datasets;
        bool deleteDataFile;
        int started;
        QString ends;
        QByteArray settled;
        QByteArray dataAfter;
        QByteArray errorLog;
    };
    const Case cases[] = {
        {"all settled out of order", kFour, 4, false, 4, "2R 0W 3N 1W", "2 0 3 1", "\r\n", "c;\r\nd;\r\n"},
        {"stopped with two in flight", kFour, -1, false, 4, "1W 3N", "1 3", "a;\r\nc;\r\n\r\n", "d;\r\n"},
        {"a pass stopped before its record went stays", kFour, -1, false, 3, "2W 1T 0N", "2 0",
         "b;\r\nd;\r\n\r\n", "a;\r\n"},
        {"deleting, the first pass still in flight", kFour, 0, true, 4, "2W 1R 3W", "2 1 3", "a;\r\n",
         "b;\r\n"},
        {"three in flight, nothing settled", kFour, -1, false, 3, "", "", kFour, kDeleted},
        {"one record for three pages", "only;\r\n", 3, false, 1, "0N", "0", "", "only;\r\n"},
        {"not consuming: failures logged as they end", kFour, 0, false, 4, "2N 3W 0R 1W", kDeleted, kFour,
         "c;\r\na;\r\n"},
    };
    for (const Case& c : cases) {
        for (const bool crash : {false, true}) {
            QTest::addRow("%s%s", c.name, crash ? ", then a crash" : "")
                << c.data << c.datasets << c.deleteDataFile << c.started << c.ends << crash << c.settled
                << c.dataAfter << c.errorLog;
        }
    }
}

void TestDataConsumption::passesInFlightSettleInAnyOrder()
{
    QFETCH(QByteArray, data);
    QFETCH(qint32, datasets);
    QFETCH(bool, deleteDataFile);
    QFETCH(int, started);
    QFETCH(QString, ends);
    QFETCH(bool, crash);
    QFETCH(QByteArray, settled);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);

    QVERIFY(writeWhole(dataPath(), data));
    auto run = prepared(deleteDataFile, datasets);
    QVERIFY(run);
    int handedOut = 0;
    const QStringList endings = ends.split(' ', Qt::SkipEmptyParts);
    for (const QString& ending : endings) {
        const int pass = ending.left(1).toInt();
        for (; handedOut <= pass; ++handedOut)
            QCOMPARE(run->startPass().value_or(-1), handedOut);
        QVERIFY(run->passesInFlight() <= 3);
        // Each page fills in its own record, whichever was handed out last.
        QCOMPARE(run->EvaluateValue(pass, kScript.at(2)).value,
                 data == kFour ? QString(QChar('a' + pass)) : QStringLiteral("only"));
        QVERIFY(run->EndPass(pass, outcomeOf(ending.at(1))));
        // Ended again, it is not logged again.
        QVERIFY(run->EndPass(pass, PassOutcome::NotThrough));
    }
    for (; handedOut < started; ++handedOut)
        QCOMPARE(run->startPass().value_or(-1), handedOut);
    QCOMPARE(run->passesEnded(), endings.size());
    QCOMPARE(run->passesInFlight(), started - endings.size());

    if (!crash) {
        run->FinishData(run->passesInFlight() == 0 && !ends.contains('T'));
    } else {
        QByteArray progress = kDeleted;
        if (settled != kDeleted) {
            progress = "quillan progress 1\nread " + QByteArray::number(data.size()) + ' ' +
                       ProgressRecord::hash(data) + "\nfinish " + QByteArray::number(datasets) + ' ' +
                       (deleteDataFile ? "-1" : "0") + '\n';
            for (const QByteArray& record : settled.split(' '))
                progress += record.isEmpty() ? QByteArray() : "settled " + record + '\n';
        }
        QCOMPARE(readFile(progressPath()), progress);
        QCOMPARE(readFile(dataPath()), data);
        run.reset();
        // The next run, whatever it is asked, finishes this one first.
        QCOMPARE(prepared(0, 0) != nullptr, dataAfter != kDeleted);
    }
    QCOMPARE(readFile(dataPath()), dataAfter);
    QCOMPARE(readFile(path("program/error.txt")), errorLog);
    QVERIFY(!QFile::exists(progressPath()));
    QVERIFY(m_faults.isEmpty());
}

void TestDataConsumption::unloggedRecordStays_data()
{
    QTest::addColumn<bool>("sideBySide"); // all four passes in flight, ended 2, 3, 0, 1
    QTest::addColumn<int>("firstLine");   // of the record each message names
    QTest::addColumn<int>("secondLine");

    QTest::newRow("one at a time") << false << 1 << 3;
    QTest::newRow("side by side, out of order") << true << 3 << 1;
}

void TestDataConsumption::unloggedRecordStays()
{
    QFETCH(bool, sideBySide);
    QFETCH(int, firstLine);
    QFETCH(int, secondLine);

    // "error.txt" can be written nowhere, whoever runs the test: both folders lie under a regular file.
    QVERIFY(writeWhole(path("blocker"), "not a folder"));
    QVERIFY(writeWhole(dataPath(), kFour));
    auto data = prepared(0, -1, RunEnvironment{path("blocker/program"), path("blocker/user")});
    QVERIFY(data);
    const PassOutcome outcomes[] = {PassOutcome::NotThrough, PassOutcome::WentThrough, PassOutcome::Refused,
                                    PassOutcome::WentThrough};
    if (sideBySide) {
        while (data->startPass()) {
        }
        for (const int pass : {2, 3, 0, 1})
            QVERIFY(data->EndPass(pass, outcomes[pass]));
    } else {
        for (const PassOutcome outcome : outcomes) {
            const std::optional<int> pass = data->startPass();
            QVERIFY(pass);
            QVERIFY(data->EndPass(*pass, outcome));
        }
    }
    data->FinishData();

    QCOMPARE(readFile(dataPath()), QByteArray("a;\r\nc;\r\n\r\n"));
    QVERIFY(data->faulted());
    QCOMPARE(m_messages.size(), 2);
    QVERIFY2(m_messages.first().contains(
                 QStringLiteral("the record on line %1 stays in the data file").arg(firstLine)),
             qPrintable(m_messages.first()));
    QVERIFY2(m_messages.last().contains(QStringLiteral("the record on line %1 stays").arg(secondLine)),
             qPrintable(m_messages.last()));
    // The fault is one, said with the first record it kept; the second is a line about that record.
    QCOMPARE(m_faults, QStringList{m_messages.first()});
}

void TestDataConsumption::rewriteKeepsThePermissions()
{
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(writeWhole(dataPath(), kFour));
    QVERIFY(QFile::setPermissions(dataPath(), permissions));
    passes("WW", 0, -1);
    QCOMPARE(readFile(dataPath()), QByteArray("c;\r\nd;\r\n\r\n"));
    // The "user" flags say what the one running the test may do, not how the file is set.
    const auto forUs = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFile::permissions(dataPath()) & ~forUs, permissions);
}

void TestDataConsumption::runCutShortIsFinishedByTheNext_data()
{
    QTest::addColumn<qint32>("datasets");
    QTest::addColumn<bool>("deleteDataFile");
    QTest::addColumn<QString>("outcomes");     // the passes made before the crash
    QTest::addColumn<QByteArray>("appended");  // by another program after the crash
    QTest::addColumn<QByteArray>("dataAfter"); // once the next run has prepared

    QTest::newRow("two went through")
        << -1 << false << "WW" << QByteArray() << QByteArray("c;\r\nd;\r\n\r\n");
    QTest::newRow("failures logged are settled too")
        << 3 << false << "WN" << QByteArray() << QByteArray("c;\r\nd;\r\n\r\n");
    QTest::newRow("records appended since stay")
        << -1 << false << "W" << QByteArray("e;\r\n") << QByteArray("b;\r\nc;\r\nd;\r\ne;\r\n\r\n");
    QTest::newRow("deleting, all went through: deleted") << 0 << true << "WWWW" << QByteArray() << kDeleted;
    QTest::newRow("crash in the first pass: nothing to do") << 2 << false << "" << QByteArray() << kFour;
}

void TestDataConsumption::runCutShortIsFinishedByTheNext()
{
    QFETCH(qint32, datasets);
    QFETCH(bool, deleteDataFile);
    QFETCH(QString, outcomes);
    QFETCH(QByteArray, appended);
    QFETCH(QByteArray, dataAfter);

    QVERIFY(writeWhole(dataPath(), kFour));
    passes(outcomes, deleteDataFile, datasets, true, true);
    // What the crash left: the data file as it was, the progress record beside it.
    QCOMPARE(readFile(dataPath()), kFour);
    QVERIFY(QFile::exists(progressPath()));
    QVERIFY(writeWhole(dataPath(), appended, QIODevice::Append));

    // The next run, whatever it is asked, finishes the earlier one first.
    const auto next = prepared(0, 0);
    QCOMPARE(next != nullptr, dataAfter != kDeleted);
    QCOMPARE(readFile(dataPath()), dataAfter);
    QVERIFY(!QFile::exists(progressPath()));
}

void TestDataConsumption::finishingCutShort_data()
{
    QTest::addColumn<QString>("state");        // the journal's last line, as a crash left it
    QTest::addColumn<QByteArray>("dataAfter"); // once the next run has prepared

    // The rewritten file had replaced the old one: nothing more to take out.
    QTest::newRow("rewritten and renamed") << "renamed" << QByteArray("c;\r\nd;\r\n\r\n");
    // The crash came before the rename: the old file is there, and is finished now.
    QTest::newRow("rewritten, not renamed") << "written" << QByteArray("c;\r\nd;\r\n\r\n");
    // A file deleted and then made anew by another program, even with the same records, is new.
    QTest::newRow("deleted, a new file there") << "deleted-new" << kFour;
    // The crash came before the deletion: it is done now.
    QTest::newRow("deleted, not yet") << "deleted-old" << kDeleted;
}

void TestDataConsumption::finishingCutShort()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, dataAfter);

    const bool deletes = state.startsWith("deleted");
    QVERIFY(writeWhole(dataPath(), kFour));
    passes(deletes ? "WWWW" : "WW", deletes, deletes ? 0 : 4, true, true);
    QFile record(progressPath());
    QVERIFY(record.open(QIODevice::Append));
    const QByteArray finished = "c;\r\nd;\r\n\r\n";
    if (state == "renamed" || state == "written")
        record.write("rewritten " + QByteArray::number(finished.size()) + ' ' +
                     ProgressRecord::hash(finished) + '\n');
    if (state == "renamed")
        QVERIFY(writeWhole(dataPath(), finished));
    if (state == "deleted-old")
        record.write("deleted " +
                     QByteArray::number(QFileInfo(dataPath()).lastModified().toMSecsSinceEpoch()) + '\n');
    if (state == "deleted-new")
        record.write("deleted " + QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 60000) + '\n');
    record.close();

    prepared(0, 0);
    QCOMPARE(readFile(dataPath()), dataAfter);
    QVERIFY(!QFile::exists(progressPath()));
}

void TestDataConsumption::progressRecordThatNoLongerFits()
{
    QVERIFY(writeWhole(dataPath(), kFour));
    passes("W", 0, -1, true, true);
    // Another program rewrote the data file after the crash: the record says nothing about it now.
    QVERIFY(writeWhole(dataPath(), "x;\r\na;\r\n"));
    const auto next = prepared(0, 0);
    QVERIFY(next);
    QVERIFY(!next->faulted());
    QCOMPARE(readFile(dataPath()), QByteArray("x;\r\na;\r\n"));
    QVERIFY(!QFile::exists(progressPath()));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains("no longer fits"));
    QVERIFY(m_faults.isEmpty()); // a note: nothing went wrong

    // A record cut off in its head holds nothing and goes silently.
    m_messages.clear();
    QVERIFY(writeWhole(progressPath(), "quillan progress 1\nread 9 "));
    QVERIFY(prepared(0, 0));
    QVERIFY(!QFile::exists(progressPath()));
    QVERIFY(m_messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestDataConsumption)
#include "tst_DataConsumption.moc"
