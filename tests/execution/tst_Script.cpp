/*
 * Checks how a script file is read: which lines are kept, under which line numbers, and with which
 * error a file is turned down. The rows of read() name what stands at the path, the test creates
 * just that in a temporary folder, and the whole Reading is compared. journalSwitch() uses
 * ordinary files to find which spelling and place of a line turns the journal off.
 */
#include "execution/script/Script.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void journalSwitch_data();
    void journalSwitch();
};

namespace {

// What read() puts at the script's path before reading it; only File uses the row's bytes.
enum class Stands { File, Nothing, Pipe, Folder, HugeFile };

} // namespace

// Lets the enum travel through QTest's data table, which stores its cells by meta type. It stands
// outside the unnamed namespace because the macro specializes a template of Qt's.
Q_DECLARE_METATYPE(Stands)

void TestScript::read_data()
{
    QTest::addColumn<Stands>("stands");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("lineNumbers");
    QTest::addColumn<QString>("errorTitle");
    QTest::addColumn<QString>("error"); // %1: the path

    const QString missing = "Script file '%1' don't exists!";
    const QString notRegular = "Script file '%1' cannot be run: it is not a regular file";
    const QString firstLine = "The first line of the script must be the URL.";
    const QString scriptError = "Script Error";

    QTest::newRow("empty lines neither count nor end it")
        << Stands::File << QByteArray("\r\nhttp://x/\r\n\r\n;text;a;=1\r\n\r\n\r\n;submit;go;\r\n\r\n")
        << QStringList{"http://x/", ";text;a;=1", ";submit;go;"} << QList<int>{2, 4, 7} << QString()
        << QString();
    QTest::newRow("https start, lines cut at LF")
        << Stands::File << QByteArray("https://x/\n;text;a;\n") << QStringList{"https://x/", ";text;a;"}
        << QList<int>{1, 2} << QString() << QString();
    // The scheme must be in small letters here. The lines read so far are still handed back along
    // with this error, unlike in the rows where the file itself is turned down.
    QTest::newRow("first line in capitals")
        << Stands::File << QByteArray("HTTP://x/\r\n") << QStringList{"HTTP://x/"} << QList<int>{1}
        << scriptError << firstLine;
    QTest::newRow("data-file line first")
        << Stands::File << QByteArray("use{d.txt|;}\r\nhttp://x/\r\n")
        << QStringList{"use{d.txt|;}", "http://x/"} << QList<int>{1, 2} << scriptError << firstLine;
    QTest::newRow("only empty lines") << Stands::File << QByteArray("\r\n\r\n") << QStringList()
                                      << QList<int>() << scriptError << firstLine;
    QTest::newRow("nothing there") << Stands::Nothing << QByteArray() << QStringList() << QList<int>()
                                   << QString() << missing;
    // A folder gets the same message as a missing file, not the one for irregular files.
    QTest::newRow("a folder") << Stands::Folder << QByteArray() << QStringList() << QList<int>() << QString()
                              << missing;
    // Opening a pipe to read normally blocks until somebody opens it to write. Nobody does here,
    // so a reader that opened it before looking at its kind would hang the test.
    QTest::newRow("a pipe, never opened")
        << Stands::Pipe << QByteArray() << QStringList() << QList<int>() << QString() << notRegular;
    QTest::newRow("larger than a script may be")
        << Stands::HugeFile << QByteArray() << QStringList() << QList<int>() << QString()
        << "Script file '%1' cannot be run: it is larger than 16 MB";
}

void TestScript::read()
{
    QFETCH(Stands, stands);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, lineNumbers);
    QFETCH(QString, errorTitle);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("run.qls");
    switch (stands) {
    case Stands::File:
        QVERIFY(writeWhole(path, bytes));
        break;
    case Stands::Nothing:
        break;
    case Stands::Pipe:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Stands::Folder:
        QVERIFY(QDir(dir.path()).mkdir("run.qls"));
        break;
    case Stands::HugeFile: {
        QFile huge(path);
        // 17 shifted by 20 bits is 17 MB, one more than the limit in the message. Resizing sets
        // the length without the test having to write that much.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(17) << 20));
        break;
    }
    }

    const Script::Reading reading = Script::read(path);

    QCOMPARE(reading.script.lines, lines);
    QCOMPARE(reading.script.lineNumbers, lineNumbers);
    QCOMPARE(reading.errorTitle, errorTitle);
    // Only some messages name the path; QString::arg would print a warning for a text that has no
    // place marker.
    QCOMPARE(reading.error, error.contains("%1") ? error.arg(path) : error);
    QCOMPARE(reading.ok(), error.isEmpty());
}

void TestScript::journalSwitch_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepsJournal");
    QTest::newRow("no switch") << QByteArray("http://x/\r\nuse{d.txt|;}\r\n;text;a;={0}\r\n") << true;
    // The switch may stand on any line after the address, and blanks or a tab around it do not
    // matter.
    QTest::newRow("after the data-file line, blanks around")
        << QByteArray("http://x/\r\nuse{d.txt|;}\r\n journal{off}\t\r\n;text;a;={0}\r\n") << false;
    QTest::newRow("at the end") << QByteArray("http://x/\r\n;text;a;=1\r\nhttp://x/\r\njournal{off}")
                                << false;
    QTest::newRow("a value is no switch") << QByteArray("http://x/\r\n;text;a;=journal{off}\r\n") << true;
    // The switch is matched by letter case, and "on" is no counterpart to it: both lines leave the
    // journal as it was.
    QTest::newRow("other letters are none")
        << QByteArray("http://x/\r\nJournal{off}\r\njournal{on}\r\n") << true;
}

void TestScript::journalSwitch()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepsJournal);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.qls");
    QVERIFY(writeWhole(path, bytes));
    const Script::Reading reading = Script::read(path);
    QVERIFY(reading.ok());
    QCOMPARE(reading.script.keepsJournal, keepsJournal);
}

QTEST_APPLESS_MAIN(TestScript)
#include "tst_Script.moc"
