// The journal's own housekeeping on real files in a temporary folder: what a line quotes, the day files
// that go, and the pictures that stay.

#include "core/BoundedText.h"
#include "execution/journal/RunJournal.h"
#include "execution/run/RunReport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class TestRunJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesQuoteLongTextsCutButRecordsWhole();
    void oldDaysGo();
    void newestPicturesStay();
};

void TestRunJournal::linesQuoteLongTextsCutButRecordsWhole()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("journal.jsonl");
    RunJournal journal({}, file);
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

void TestRunJournal::oldDaysGo()
{
    QTemporaryDir data;
    const QString days = RunJournal::dayFolder(data.path());
    QVERIFY(QDir().mkpath(days));
    const QDate today = QDate::currentDate();
    const QString keptLast = RunJournal::dayFile(days, today.addDays(-RunJournal::KeptDays));
    const QString gone = RunJournal::dayFile(days, today.addDays(-RunJournal::KeptDays - 1));
    const QString notADay = QDir(days).filePath("notes.jsonl"); // not the journal's to remove
    for (const QString& path : {keptLast, gone, notADay})
        QVERIFY(RunJournal::appendLine(path, R"({"kind":"run"})"));

    const std::unique_ptr<RunJournal> journal = RunJournal::open(data.path(), QString());
    QVERIFY(journal);
    RunReport run;
    run.start = run.end = QDateTime::currentDateTime();
    journal->runEnded(run);

    QCOMPARE(journal->currentFile(), RunJournal::dayFile(days, today));
    QCOMPARE(RunJournal::read(journal->currentFile()).size(), 1);
    QVERIFY(QFile::exists(keptLast));
    QVERIFY(QFile::exists(notADay));
    QVERIFY(!QFile::exists(gone));
}

void TestRunJournal::newestPicturesStay()
{
    QTemporaryDir folder;
    RunJournal journal({}, folder.filePath("journal.jsonl"));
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
    PassReport pass;
    pass.script = "/jobs/shop.qls";
    pass.dataLine = 7;
    pass.start = QDateTime::currentDateTime();
    const QString saved = journal.savePicture(page, pass);

    QVERIFY2(saved.endsWith("_shop_line7.png"), qPrintable(saved));
    QCOMPARE(QImage(saved).pixelColor(5, 5), QColor(Qt::blue));
    QVERIFY(!QFile::exists(older(0)));
    QVERIFY(QFile::exists(older(1)));
    QVERIFY(QFile::exists(own.fileName()));
    QCOMPARE(QDir(folder.path()).entryList({"*.png"}, QDir::Files).size(), RunJournal::KeptPictures + 1);
}

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_RunJournal.moc"
