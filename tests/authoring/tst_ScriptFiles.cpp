// Script files on real files in a temporary folder.

#include "authoring/ListBox.h"
#include "authoring/ScriptFiles.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers at once with a fixed path where the program would ask the person for a file. The path is
// copied into the lambda, so the result may outlive the argument.
AskForFile answer(const QString& path)
{
    return [path] { return path; };
}

// An empty path is how a cancelled question is answered, as with Qt's file dialogs.
const AskForFile Cancel = [] { return QString(); };

} // namespace

// Each test works on real bytes: saving is checked by reading the file back, opening by writing
// the file first. The list is compared before and after, since the functions change it directly.
class TestScriptFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void saveWritesEveryEntryAsALine_data();
    void saveWritesEveryEntryAsALine();
    void saveReplacesAnOldFile();
    void cancelledSaveWritesNothing();
    void openAppendsTheLines_data();
    void openAppendsTheLines();
    void linkFile_data();
    void linkFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ListBox m_script;
};

void TestScriptFiles::init()
{
    // Each row gets a new folder, and the assignment deletes the previous one with its files. No
    // job.qls of an earlier row can be mistaken for a new one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_script.clear();
}

void TestScriptFiles::saveWritesEveryEntryAsALine_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("address, field, submit")
        << QStringList({"http://host/form", ";text;q;={0}", ";submit;go;"})
        << QByteArray("http://host/form\r\n;text;q;={0}\r\n;submit;go;\r\n");
    // Every entry is followed by CR LF, the last one too, so an empty entry is a bare CR LF and
    // the three entries give three line ends.
    QTest::newRow("empty entries") << QStringList({"", "a", ""}) << QByteArray("\r\na\r\n\r\n");
    // The expected bytes are split after \x9f because a hex escape takes in every hex digit that
    // follows, and the "e" of the word is one. After \xbc comes an "l", which is not, so no split
    // is needed there.
    QTest::newRow("UTF-8 without byte-order mark") << QStringList({";text;stra\u00dfe;=M\u00fcller"})
                                                   << QByteArray(";text;stra\xc3\x9f"
                                                                 "e;=M\xc3\xbcller\r\n");
    QTest::newRow("nothing") << QStringList() << QByteArray();
}

void TestScriptFiles::saveWritesEveryEntryAsALine()
{
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);

    const QString path = m_dir->filePath("job.qls");
    m_script.setEntries(entries);
    QVERIFY(ScriptFiles::SaveScript(m_script, answer(path)));
    QCOMPARE(readAllOf(path), bytes);
    // Saving leaves the last entry selected. For the empty list 0 - 1 gives -1, which means no
    // selection.
    QCOMPARE(m_script.selected(), int(entries.size()) - 1);
}

void TestScriptFiles::saveReplacesAnOldFile()
{
    const QString path = m_dir->filePath("job.qls");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new script on purpose: if the file were only overwritten from its start, the
    // rest of this line would remain behind it.
    old.write("a much longer script that was there before\r\n");
    old.close();
    m_script.setEntries({"http://x/"});
    QVERIFY(ScriptFiles::SaveScript(m_script, answer(path)));
    QCOMPARE(readAllOf(path), QByteArray("http://x/\r\n"));
}

void TestScriptFiles::cancelledSaveWritesNothing()
{
    m_script.setEntries({"http://x/"});
    // All three functions have to report false for a cancelled question and leave both the list
    // and the folder as they were.
    QVERIFY(!ScriptFiles::SaveScript(m_script, Cancel));
    QVERIFY(!ScriptFiles::OpenScript(m_script, Cancel));
    QVERIFY(!ScriptFiles::LinkFile(m_script, ";", Cancel));
    QCOMPARE(m_script.entries(), QStringList({"http://x/"}));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestScriptFiles::openAppendsTheLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("appended");

    // A line end closes a line and does not begin another: the four CR LF here give four entries,
    // of which the last two are empty.
    QTest::newRow("two empty lines at the end") << QByteArray("http://x/\r\n;text;q;={0}\r\n\r\n\r\n")
                                                << QStringList({"http://x/", ";text;q;={0}", "", ""});
    // The last line counts even without a line end.
    QTest::newRow("empty lines inside") << QByteArray("a\r\n\r\nb") << QStringList({"a", "", "b"});
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QStringList({"a", "b"});
    // Once the file contains CR LF, a lone LF stays inside its entry, while a lone CR still ends a
    // line: "a\nb" is one entry, "c\rd" becomes two. In the row above, without any CR, the LF ends
    // the lines.
    QTest::newRow("lone LF in a CR LF file")
        << QByteArray("a\nb\r\nc\rd\r\n") << QStringList({"a\nb", "c", "d"});
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfhttp://x/\r\n") << QStringList({"http://x/"});
    // The byte FC cannot occur in UTF-8, so the text is read as Windows-1252, where it is the
    // letter u with two dots.
    QTest::newRow("Windows-1252") << QByteArray(";text;a;=M\xfcller\r\n")
                                  << QStringList({";text;a;=M\u00fcller"});
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestScriptFiles::openAppendsTheLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, appended);

    const QString path = m_dir->filePath("job.qls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Opening adds to the script instead of replacing it, so this entry has to remain in front of
    // the lines read.
    m_script.setEntries({"kept"});

    QVERIFY(ScriptFiles::OpenScript(m_script, answer(path)));
    QCOMPARE(m_script.entries(), QStringList({"kept"}) + appended);
}

void TestScriptFiles::linkFile_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("empty list") << QStringList() << ";" << QStringList({"use{DATA|;}"});
    // The line goes in at index 1, behind the opening address and before the fields that use its
    // columns. An empty list has no first entry, so there it becomes the only one.
    QTest::newRow("after the first entry")
        << QStringList({"http://x/", ";text;a;={0}", ";text;b;={1}"}) << ","
        << QStringList({"http://x/", "use{DATA|,}", ";text;a;={0}", ";text;b;={1}"});
    QTest::newRow("one entry") << QStringList({"http://x/"}) << ";"
                               << QStringList({"http://x/", "use{DATA|;}"});
    QTest::newRow("empty separator") << QStringList({"http://x/"}) << ""
                                     << QStringList({"http://x/", "use{DATA|}"});
}

void TestScriptFiles::linkFile()
{
    QFETCH(QStringList, before);
    QFETCH(QString, separator);
    QFETCH(QStringList, after);

    // The file is not created in this test: linking writes only its path into the script and
    // succeeds without it.
    const QString data = m_dir->filePath("people.csv");
    m_script.setEntries(before);
    QVERIFY(ScriptFiles::LinkFile(m_script, separator, answer(data)));
    // The folder has a different path in each run, so the word DATA in the expected lines is
    // replaced by the real path only here.
    QCOMPARE(m_script.entries(), after.replaceInStrings("DATA", data));
}

// Runs with a QCoreApplication only, as neither the web engine nor a window is needed here.
QTEST_GUILESS_MAIN(TestScriptFiles)

#include "tst_ScriptFiles.moc"
