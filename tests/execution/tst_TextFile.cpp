/*
 * Checks how text files are split into lines, decoded and written back as bytes. Decoding first
 * settles on one kind of line end for the whole content, then reads each line as UTF-8 or, where
 * its bytes are not valid UTF-8, as Windows-1252. Most tests work on byte arrays in memory; the
 * last two create real files in a temporary directory that is removed with its object.
 */
#include "core/TextCodec.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeLines_data();
    void decodeLines();
    void lineEnd_data();
    void lineEnd();
    void encodeLines();
    void fileExists();
    void readLines();
};

void TestTextFile::decodeLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // The final line end closes "b" and does not open a further empty line.
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("LF, last line open") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // One CR anywhere makes CR the line end, with a directly following LF belonging to it. The LF
    // after "a" has no CR before it and stays in the text.
    QTest::newRow("lone LF stays when the file holds a CR")
        << QByteArray("a\nb\r\nc") << QStringList{"a\nb", "c"};
    QTest::newRow("empty lines kept") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines kept, CR LF") << QByteArray("\r\na\r\n\r\n") << QStringList{"", "a", ""};
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF"
                                                           "x\r\n")
                                             << QStringList{"x"};
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
                           << QStringList{QString::fromUtf8("café €")};
    // E9 would begin a three-byte UTF-8 sequence, but a blank follows, so the line falls back to
    // Windows-1252, where 80 is the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80") << QStringList{QString::fromUtf8("café €")};
    QTest::newRow("Windows-1252 signs")
        << QByteArray("\x84\x93\x94\x96\x97\x99\x9F") << QStringList{QString::fromUtf8("„“”–—™Ÿ")};
    // Windows-1252 leaves these five bytes undefined; they become the control characters of the
    // same number, so nothing is lost.
    QTest::newRow("unassigned 1252 bytes")
        << QByteArray("\x81\x8D\x8F\x90\x9D")
        << QStringList{QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D)};
    // Judging the file as a whole would let the lone E9 drag the first line into Windows-1252 and
    // turn its é into two characters.
    QTest::newRow("each line decoded on its own")
        << QByteArray("\xC3\xA9\n\xE9\n") << QStringList{QString::fromUtf8("é"), QString::fromUtf8("é")};
    // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids.
    QTest::newRow("overlong UTF-8 is 1252") << QByteArray("\xC0\xAF") << QStringList{QString::fromUtf8("À¯")};
}

void TestTextFile::decodeLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    QCOMPARE(TextFile::decodeLines(bytes), lines);
}

void TestTextFile::lineEnd_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TextFile::LineEnd>("lineEnd");

    QTest::newRow("LF") << QByteArray("a\nb\n") << TextFile::LineEnd::Lf;
    QTest::newRow("no line end") << QByteArray("a") << TextFile::LineEnd::Lf;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << TextFile::LineEnd::CrLf;
    // The single CR outweighs both LFs, the same rule by which decoding splits.
    QTest::newRow("one CR anywhere") << QByteArray("a\nb\rc\n") << TextFile::LineEnd::CrLf;
}

void TestTextFile::lineEnd()
{
    QFETCH(QByteArray, content);
    QFETCH(TextFile::LineEnd, lineEnd);

    QCOMPARE(TextFile::lineEndOf(content), lineEnd);
}

void TestTextFile::encodeLines()
{
    // Files written afresh: UTF-8 without byte-order mark, CR LF after every line.
    QCOMPARE(TextCodec::encodeLines({"a", QString::fromUtf8("é€"), ""}),
             QByteArray("a\r\n\xC3\xA9\xE2\x82\xAC\r\n\r\n"));
}

void TestTextFile::fileExists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath("script.qls");
    const QString hidden = dir.filePath(".script.qls");
    // Both files really exist, so the dot at the start of the name is what makes the second one
    // count as absent.
    for (const QString& path : {plain, hidden}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir("folder"));

    QVERIFY(TextFile::fileExists(plain));
    QVERIFY(!TextFile::fileExists(hidden));
    QVERIFY(!TextFile::fileExists(dir.filePath("folder")));
    QVERIFY(!TextFile::fileExists(dir.filePath("missing.qls")));
    QVERIFY(!TextFile::fileExists(QString()));
}

void TestTextFile::readLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("script.qls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Combines a byte-order mark, an empty line and a Windows-1252 é in one file.
    file.write("\xEF\xBB\xBF"
               "http://example.org/\r\n\r\n0;text;q;=\xE9\r\n");
    // Flushes the bytes to disk before the file is opened a second time by its path.
    file.close();

    QCOMPARE(TextFile::readLines(path),
             (QStringList{"http://example.org/", "", QString::fromUtf8("0;text;q;=é")}));
    // What cannot be opened reads as nothing.
    QCOMPARE(TextFile::readLines(dir.filePath("missing.qls")), QStringList());
    QCOMPARE(TextFile::readLines(dir.path()), QStringList());
}

// No test here needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestTextFile)
#include "tst_TextFile.moc"
