// One data file split among the tasks of a job: which task file each record goes to, byte for byte,
// its way back to the data file, and a move cut short by a crash, finished by the next holder of the lock.

#include "execution/records/DataFile.h"
#include "execution/records/DataFileLock.h"
#include "execution/records/DataFileShards.h"
#include "execution/records/ProgressRecord.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kMissing = "<missing>";
const QByteArray kBom = "\xEF\xBB\xBF";

QList<QByteArray> recordsOf(const QString& path, bool wholeLinesOnly)
{
    const DataFile file = DataFile::read(path, wholeLinesOnly);
    QList<QByteArray> records;
    for (qsizetype index = 0; index < file.recordCount(); ++index)
        records.append(file.recordBytes(index).toByteArray());
    return records;
}

QByteArray line(const QByteArray& head, qint64 length, const QByteArray& bytes)
{
    return head + ' ' + QByteArray::number(length) + ' ' + ProgressRecord::hash(bytes) + '\n';
}

} // namespace

class TestDataFileShards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void eachRecordGoesToOneTask_data();
    void eachRecordGoesToOneTask();
    void takenBackInFrontOfTheDataFile();
    void moveCutShortIsFinished_data();
    void moveCutShortIsFinished();

private:
    QString task(int index, int count) const
    {
        return DataFileShards::taskFilePath(m_dataPath, ShardTask{index, count});
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_dataPath;
};

void TestDataFileShards::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dataPath = m_dir->filePath("data.txt");
}

void TestDataFileShards::eachRecordGoesToOneTask_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("busy");           ///< a task consuming its file now; -1: none
    QTest::addColumn<QByteArray>("earlier"); ///< what the file of task 0 held already
    QTest::addColumn<QByteArray>("left");    ///< what stays in the data file

    QByteArray ten;
    for (int number = 0; number < 10; ++number)
        ten += "r" + QByteArray::number(number) + ";x\r\n";
    QTest::newRow("LF, 1 task") << QByteArray("a;\nb;\nc;\n") << 1 << -1 << QByteArray() << QByteArray();
    QTest::newRow("CR LF and empty lines, 2 tasks")
        << QByteArray("\r\na;\r\n\r\nb;\r\nc;\r\n\r\n") << 2 << -1 << QByteArray() << QByteArray();
    QTest::newRow("a last line without its end, 7 tasks")
        << ten + "still being written" << 7 << -1 << QByteArray() << QByteArray("still being written");
    QTest::newRow("byte-order mark, 2 tasks, one with records") << kBom + "\xC3\xA4;\nb;\nc;\n"
                                                                << 2 << -1 << QByteArray("old;\n") << kBom;
    QTest::newRow("Windows-1252 bytes, 7 tasks, one busy")
        << QByteArray("\xE4;\r\n") + ten << 7 << 3 << QByteArray() << QByteArray();
    QTest::newRow("empty lines only")
        << QByteArray("\r\n\r\n") << 2 << -1 << QByteArray() << QByteArray("\r\n\r\n");
}

void TestDataFileShards::eachRecordGoesToOneTask()
{
    QFETCH(QByteArray, data);
    QFETCH(int, count);
    QFETCH(int, busy);
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, left);
    QVERIFY(writeWhole(m_dataPath, data));
    if (!earlier.isEmpty())
        QVERIFY(writeWhole(task(0, count), earlier));
    const QList<QByteArray> records = recordsOf(m_dataPath, true);
    DataFileLock busyLock;
    QString detail;
    if (busy >= 0)
        QCOMPARE(busyLock.tryLock(task(busy, count), &detail), DataFileLock::Result::Taken);

    const DataFileShards::Result dealt = DataFileShards::deal(m_dataPath, count);
    QVERIFY2(dealt.ok, qPrintable(dealt.message));

    const QByteArray lineEnd = data.contains("\r\n") ? "\r\n" : "\n";
    QHash<QByteArray, int> found;
    qsizetype least = records.size();
    qsizetype most = 0;
    for (int index = 0; index < count; ++index) {
        const QByteArray bytes = readAllOf(task(index, count), kMissing);
        if (index == busy) {
            QCOMPARE(bytes, kMissing);
            continue;
        }
        // Byte for byte, in their order, each with the data file's line end, after what was there.
        QList<QByteArray> got = recordsOf(task(index, count), false);
        QByteArray expected = index == 0 && !earlier.isEmpty() ? earlier : data.startsWith(kBom) ? kBom : "";
        if (index == 0 && !earlier.isEmpty())
            got.removeFirst();
        for (const QByteArray& record : std::as_const(got)) {
            ++found[record];
            expected += record + lineEnd;
        }
        QCOMPARE(bytes.isEmpty() ? kMissing : bytes,
                 got.isEmpty() && expected.isEmpty() ? kMissing : expected);
        for (qsizetype at = 1; at < got.size(); ++at)
            QVERIFY(records.indexOf(got.at(at - 1)) < records.indexOf(got.at(at)));
        least = std::min(least, got.size());
        most = std::max(most, got.size());
    }
    for (const QByteArray& record : records)
        QVERIFY2(found.value(record) == 1, record.constData());
    QCOMPARE(found.size(), records.size());
    // In turn: no task has two records more than another.
    QVERIFY(records.isEmpty() || most - least <= 1);
    QCOMPARE(readAllOf(m_dataPath), left);
    QVERIFY(!QFile::exists(DataFileShards::movePath(m_dataPath)));
}

void TestDataFileShards::takenBackInFrontOfTheDataFile()
{
    const QByteArray data = "a;\r\nb;\r\nc;\r\n\r\nd;\r\n";
    QVERIFY(writeWhole(m_dataPath, data));
    QVERIFY(DataFileShards::deal(m_dataPath, 3).ok);
    // A producer appends a record and is still writing the next one.
    QVERIFY(writeWhole(m_dataPath, "e;\r\nf"));
    QCOMPARE(DataFileShards::taskFiles(m_dataPath), (QStringList{task(0, 3), task(1, 3), task(2, 3)}));
    for (const QString& file : DataFileShards::taskFiles(m_dataPath))
        QVERIFY(DataFileShards::gather(m_dataPath, file).ok);

    const QByteArray back = readAllOf(m_dataPath);
    QVERIFY2(back.endsWith("e;\r\nf"), back.constData());
    QList<QByteArray> records = recordsOf(m_dataPath, true);
    std::sort(records.begin(), records.end());
    QCOMPARE(records, (QList<QByteArray>{"a;", "b;", "c;", "d;", "e;"}));
    QCOMPARE(back.size(), data.size() - 2 + 5);
    QVERIFY(DataFileShards::taskFiles(m_dataPath).isEmpty());
    QVERIFY(!QFile::exists(DataFileShards::movePath(m_dataPath)));
}

void TestDataFileShards::moveCutShortIsFinished_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("dataNow"); ///< the data file as the crash left it: read, or rewritten
    QTest::addColumn<bool>("rewritten");     ///< the note says the data file was rewritten
    QTest::addColumn<QByteArray>("data");    ///< what the data file holds afterwards
    QTest::addColumn<QByteArray>("task0");   ///< what the files of the tasks hold afterwards
    QTest::addColumn<QByteArray>("task1");

    // The data file "a;\r\nb;\r\nc;\r\n" split between task 0, which held "x;\r\n" already, and task 1,
    // which had no file.
    const QByteArray read = "a;\r\nb;\r\nc;\r\n";
    QTest::newRow("split, the data file as read: undone")
        << QByteArray("split") << read << false << read << QByteArray("x;\r\n") << kMissing;
    QTest::newRow("split, the data file grown since: undone, the new record kept")
        << QByteArray("split") << read + "d;\r\n"
        << false << read + "d;\r\n"
        << QByteArray("x;\r\n") << kMissing;
    QTest::newRow("split, the data file rewritten: done")
        << QByteArray("split") << QByteArray() << true << QByteArray() << QByteArray("x;\r\na;\r\nc;\r\n")
        << QByteArray("b;\r\n");
    QTest::newRow("split, the data file rewritten and grown since: done")
        << QByteArray("split") << QByteArray("d;\r\n") << true << QByteArray("d;\r\n")
        << QByteArray("x;\r\na;\r\nc;\r\n") << QByteArray("b;\r\n");
    // Task 0's file "x;\r\ny;\r\n" goes back into the data file "a;\r\n".
    QTest::newRow("gather, the data file not rewritten: the task file stays")
        << QByteArray("gather") << QByteArray("a;\r\n") << false << QByteArray("a;\r\n")
        << QByteArray("x;\r\ny;\r\n") << kMissing;
    QTest::newRow("gather, the data file rewritten: the task file goes")
        << QByteArray("gather") << QByteArray("x;\r\ny;\r\na;\r\n") << true
        << QByteArray("x;\r\ny;\r\na;\r\n") << kMissing << kMissing;
}

void TestDataFileShards::moveCutShortIsFinished()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, dataNow);
    QFETCH(bool, rewritten);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, task0);
    QFETCH(QByteArray, task1);

    // The files as the crash left them, with the note written before anything moved.
    QByteArray note;
    if (kind == "split") {
        const QByteArray read = "a;\r\nb;\r\nc;\r\n";
        QVERIFY(writeWhole(task(0, 2), "x;\r\na;\r\nc;\r\n"));
        QVERIFY(writeWhole(task(1, 2), "b;\r\n"));
        note = "quillan split 1\n" + line("source", read.size(), read) + "target 4 data.txt.task-0-of-2\n" +
               "target -1 data.txt.task-1-of-2\n";
        if (rewritten)
            note += line("rewritten", 0, "");
    } else {
        const QByteArray source = "x;\r\ny;\r\n";
        QVERIFY(writeWhole(task(0, 2), source));
        note = "quillan gather 1\n" + line("source", source.size(), source) + "from data.txt.task-0-of-2\n";
        if (rewritten)
            note += line("rewritten", dataNow.size(), dataNow);
    }
    // A line cut off by the crash is no line.
    note += "rewri";
    QVERIFY(writeWhole(m_dataPath, dataNow));
    QVERIFY(writeWhole(DataFileShards::movePath(m_dataPath), note));

    const DataFileShards::Result recovered = DataFileShards::recover(m_dataPath);
    QVERIFY2(recovered.ok, qPrintable(recovered.message));
    QCOMPARE(readAllOf(m_dataPath), data);
    QCOMPARE(readAllOf(task(0, 2), kMissing), task0);
    QCOMPARE(readAllOf(task(1, 2), kMissing), task1);
    QVERIFY(!QFile::exists(DataFileShards::movePath(m_dataPath)));
    // Nothing is left to finish.
    QVERIFY(DataFileShards::recover(m_dataPath).ok);
    QCOMPARE(readAllOf(m_dataPath), data);
}

QTEST_GUILESS_MAIN(TestDataFileShards)
#include "tst_DataFileShards.moc"
