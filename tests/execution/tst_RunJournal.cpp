// The journal's own housekeeping on real files in a temporary folder: what a line quotes, the day files
// that go (by a clock that a test sets, and by when each file was last written), and the pictures that
// stay.

#include "core/BoundedText.h"
#include "core/SystemClock.h"
#include "execution/journal/RunJournal.h"
#include "execution/run/RunReport.h"
#include "support/ManualClock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

class TestRunJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesQuoteLongTextsCutButRecordsWhole();
    void daysGoByTheirAge_data();
    void daysGoByTheirAge();
    void newestPicturesStay();
    void aTaskKeepsFilesOfItsOwn();
};

void TestRunJournal::linesQuoteLongTextsCutButRecordsWhole()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("journal.jsonl");
    const SystemClock clock;
    RunJournal journal({}, file, clock);
    // A script line of 1 MB as the address: the page that did not load names it, and so does the run.
    const QString address = "http://" + QString(1024 * 1024, 'a') + ".example/";
    PassReport pass;
    pass.script = folder.filePath("huge.qls");
    pass.pass = pass.passCount = 1;
    pass.dataFile = folder.filePath("data.txt");
    pass.dataLine = 1;
    pass.record = QString(512 * 1024, 'r') + ';';
    pass.outcome = PassOutcome::NotThrough;
    pass.reason = "the page could not be loaded: " + address;
    pass.scriptLine = 1;
    pass.address = address;
    pass.start = pass.runStart = QDateTime::currentDateTime();
    journal.passEnded(pass);
    RunReport run;
    run.script = pass.script;
    run.start = run.end = pass.start;
    run.faults = {"The start page could not be loaded, so nothing was sent: " + pass.reason};
    journal.runEnded(run);

    const QList<QJsonObject> lines = RunJournal::read(file);
    QCOMPARE(lines.size(), 2);
    // The record goes in as the data file holds it: whoever sends it again reads it there.
    QCOMPARE(lines.at(0).value("record").toString(), pass.record);
    const QString quotes[] = {lines.at(0).value("address").toString(), lines.at(0).value("reason").toString(),
                              lines.at(1).value("faults").toArray().at(0).toString()};
    const qsizetype limits[] = {ShownPieceChars, ShownMessageChars, ShownMessageChars};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(quotes[i].size(), limits[i]);
        QVERIFY(quotes[i].endsWith(QChar(0x2026)));
    }
    QVERIFY(quotes[1].startsWith("the page could not be loaded: http://aaa"));
}

void TestRunJournal::daysGoByTheirAge_data()
{
    QTest::addColumn<int>("clockAhead");  // days that the clock is set ahead of the files' own time
    QTest::addColumn<QList<int>>("ages"); // of the day files, in days since each was last written
    QTest::addColumn<QList<int>>("gone");

    QList<int> month;
    for (int age = 1; age <= 30; ++age)
        month.append(age);
    QTest::newRow("the days older than 30 go") << 0 << month + QList<int>{31, 32} << QList<int>{31, 32};
    // Every day looks 35 days older by that clock; the journal keeps 30 of them, with the run's own.
    QTest::newRow("a clock 35 days ahead takes no more than the days beyond 30")
        << 35 << month << QList<int>{30};
    QTest::newRow("a journal of fewer days than 30 keeps them") << 0 << QList<int>{1, 31, 45} << QList<int>{};
}

void TestRunJournal::daysGoByTheirAge()
{
    QFETCH(int, clockAhead);
    QFETCH(QList<int>, ages);
    QFETCH(QList<int>, gone);
    QTemporaryDir data;
    const QString days = RunJournal::dayFolder(data.path());
    QVERIFY(QDir().mkpath(days));
    const QDateTime now = QDateTime::currentDateTime();
    const auto writeDay = [](const QString& path, const QDateTime& written) {
        QFile file(path);
        return RunJournal::appendLine(path, R"({"kind":"run"})") && file.open(QIODevice::ReadWrite) &&
               file.setFileTime(written, QFileDevice::FileModificationTime);
    };
    QMap<int, QString> files;
    for (const int age : ages) {
        const QDateTime written = now.addDays(-age);
        // The newest is named two months before it was last written: a day is as old as its last line.
        const QDate named = age == ages.first() ? written.date().addDays(-60) : written.date();
        files.insert(age, RunJournal::dayFile(days, named));
        QVERIFY(writeDay(files.value(age), written));
    }
    const QString notADay = QDir(days).filePath("notes.jsonl"); // not the journal's to remove
    QVERIFY(writeDay(notADay, now.addDays(-90)));

    const ManualClock clock(now.addDays(clockAhead));
    const std::unique_ptr<RunJournal> journal = RunJournal::open(data.path(), QString(), clock);
    QVERIFY(journal);
    RunReport run;
    run.start = run.end = clock.now();
    journal->runEnded(run);

    QCOMPARE(journal->currentFile(), RunJournal::dayFile(days, clock.now().date()));
    QCOMPARE(RunJournal::read(journal->currentFile()).size(), 1);
    QVERIFY(QFile::exists(notADay));
    QList<int> found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!QFile::exists(it.value()))
            found.append(it.key());
    }
    QCOMPARE(found, gone);
}

void TestRunJournal::newestPicturesStay()
{
    QTemporaryDir folder;
    const SystemClock clock;
    RunJournal journal({}, folder.filePath("journal.jsonl"), clock);
    // A full folder of older pictures, named as the journal names them, and a file of the user's own.
    const auto older = [&folder](int n) {
        return folder.filePath(
            QStringLiteral("2020-01-01_000000-000_shop_line%1.png").arg(n, 4, 10, QChar('0')));
    };
    for (int n = 0; n < RunJournal::KeptPictures; ++n) {
        QFile picture(older(n));
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }
    QFile own(folder.filePath("holiday.png"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();

    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::blue);
    QBuffer png;
    QVERIFY(png.open(QIODevice::WriteOnly) && page.save(&png, "PNG"));
    PassReport pass;
    pass.script = "/jobs/shop.qls";
    pass.dataLine = 7;
    pass.start = QDateTime::currentDateTime();
    const QString saved = journal.savePicture(png.data(), pass);

    QVERIFY2(saved.endsWith("_shop_line7.png"), qPrintable(saved));
    QCOMPARE(QImage(saved).pixelColor(5, 5), QColor(Qt::blue));
    QVERIFY(!QFile::exists(older(0)));
    QVERIFY(QFile::exists(older(1)));
    QVERIFY(QFile::exists(own.fileName()));
    QCOMPARE(QDir(folder.path()).entryList({"*.png"}, QDir::Files).size(), RunJournal::KeptPictures + 1);
}

void TestRunJournal::aTaskKeepsFilesOfItsOwn()
{
    QTemporaryDir data;
    const QString days = RunJournal::dayFolder(data.path());
    QVERIFY(QDir().mkpath(days));
    const QDateTime now = QDateTime::currentDateTime();
    // A month of the task's day files and one older: the task's days go by their age as any do.
    const auto dayOfTask = [&](int age) {
        return QDir(days).filePath(now.date().addDays(-age).toString(Qt::ISODate) + ".task-1-of-3.jsonl");
    };
    for (int age = 1; age <= 31; ++age) {
        QFile file(dayOfTask(age));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(now.addDays(-age), QFileDevice::FileModificationTime));
    }
    const ManualClock clock(now);
    const std::unique_ptr<RunJournal> journal = RunJournal::open(data.path(), QString(), clock);
    journal->setTask(ShardTask{1, 3});
    RunReport run;
    run.start = run.end = now;
    journal->runEnded(run);
    PassReport pass;
    pass.script = "/jobs/shop.qls";
    pass.dataLine = 7;
    pass.start = now;
    const QString picture = journal->savePicture(QByteArray("png"), pass);

    QCOMPARE(journal->currentFile(), dayOfTask(0));
    const QList<QJsonObject> lines = RunJournal::read(dayOfTask(0));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().value("task").toString(), QString("1/3"));
    QVERIFY(!QFile::exists(RunJournal::dayFile(days, now.date())));
    QVERIFY2(picture.endsWith("_shop_line7.task-1-of-3.png"), qPrintable(picture));
    QVERIFY(!QFile::exists(dayOfTask(31)));
    QVERIFY(QFile::exists(dayOfTask(30)));

    // A journal file named for the run gets the task in its name too.
    RunJournal named({}, data.filePath("run.jsonl"), clock);
    named.setTask(ShardTask{1, 3});
    QCOMPARE(named.currentFile(), data.filePath("run.task-1-of-3.jsonl"));
}

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_RunJournal.moc"
