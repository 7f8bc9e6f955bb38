/*
 * Runs small scripts over real data, replacement and log files, and compares both the values the
 * passes give and the bytes the files hold afterwards. A run goes through PrepareData, which finds
 * the data file and says how many passes there are and where the commands begin, then startPass,
 * EvaluateValue and EndPass for each pass, and last FinishData, which rewrites or deletes the data
 * file. The helpers run() and passes() keep that order; tests that need to step in between, or
 * that look at a single value, call RunData themselves. Every test works in a fresh temporary
 * folder.
 */
#include "execution/records/RunData.h"
#include "execution/script/ScriptLine.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands as the last entry in the values of a pass whose record was refused. passes() also reads
// it back from there to know that the pass is over.
const QString kRefused = QStringLiteral("refused");

QByteArray readFile(const QString& path)
{
    return readAllOf(path, {});
}

} // namespace

/// Drives the data side the way the runner does, on real files in a temporary folder.
class TestRunData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void passesAndDataFile_data();
    void passesAndDataFile();
    void withoutDataFile();
    void values_data();
    void values();
    void randomNumbers();
    void onlyValueFunctionsCheckTheRecord();
    void dataFileLookup_data();
    void dataFileLookup();
    void appendedRecordsSurviveTheRewrite_data();
    void appendedRecordsSurviveTheRewrite();
    void errorLogFallsBackToUserFolder();
    void replacementsOfTheUser_data();
    void replacementsOfTheUser();

private:
    RunEnvironment environment() const;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    /// Writes the script and runs its passes; each pass gives its values joined by "," (or ends with
    /// "refused"). One entry "ended" when the run ended at the data file.
    QStringList run(const QStringList& script, bool deleteDataFile, qint32 datasets, int pages = 1);
    /// Passes of an already prepared run, `pages` side by side, their value lines taking turns.
    QStringList passes(RunData& data, const QStringList& script, const RunData::Passes& prepared,
                       int pages = 1);

    // Root of every path the tests use. Replacing it in init() deletes the folder of the test
    // before, with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so no row sees the data file or
// error log of another.
void TestRunData::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("program"));
    QVERIFY(QDir(m_dir->path()).mkpath("scripts"));
}

RunEnvironment TestRunData::environment() const
{
    // Only the program folder exists at this point; init() does not create the user folder, so a
    // file found there was put there by the run.
    return RunEnvironment{path("program"), path("user")};
}

// One whole run, from the replacements to the rewritten data file. The files may be compared only
// after it returns, since FinishData does the last writing.
QStringList TestRunData::run(const QStringList& script, bool deleteDataFile, qint32 datasets, int pages)
{
    const QString scriptPath = path("scripts/run.qls");
    RunData data(environment(), scriptPath, RecordChoice::fromCount(datasets), deleteDataFile);
    // The table has to be loaded before values are evaluated. Tests that write no replace.txt come
    // through here too, so a missing table must leave the values as they are.
    data.LoadReplacements();
    // The number of value lines goes in because a record must have as many values: with one value
    // line, "a;" is well formed and "a;x;" is not.
    const auto prepared = data.PrepareData(script, ScriptLine::countValueLines(script));
    // No data file was found, so there are no passes and nothing to finish.
    if (!prepared)
        return {QStringLiteral("ended")};
    const QStringList result = passes(data, script, *prepared, pages);
    data.FinishData();
    return result;
}

QStringList TestRunData::passes(RunData& data, const QStringList& script, const RunData::Passes& prepared,
                                int pages)
{
    QStringList result;
    QStringList valueLines;
    // firstCommandLine counts from 1. For a script with an address line and a data-file line it is
    // 3, which is index 2 here.
    for (qsizetype index = prepared.firstCommandLine - 1; index < script.size(); ++index) {
        const auto field = ScriptLine::splitFieldLine(script.at(index));
        // Submit lines carry no value, and lines that are no field line give nothing to evaluate;
        // both are left out.
        if (field && field->kind != ScriptLine::FieldType::Submit)
            valueLines.append(script.at(index));
    }
    // Each turn of this loop is one group of pages. Three records make three groups with one page
    // and a single group with three pages; the order of the results is the same.
    for (;;) {
        std::vector<int> inFlight;
        // The size is tested before startPass is called. The other way round, a full group would
        // start one more pass, which nobody would evaluate or end.
        for (std::optional<int> pass; int(inFlight.size()) < pages && (pass = data.startPass());)
            inFlight.push_back(*pass);
        // An empty group means that startPass had no pass left to give, so the run is through.
        if (inFlight.empty())
            return result;
        QList<QStringList> values(qsizetype(inFlight.size()));
        // Lines outside, pages inside: every page gets its value for one line before any page goes
        // on to the next. That shows whether RunData keeps the records of passes in flight apart.
        for (const QString& line : valueLines) {
            for (size_t page = 0; page < inFlight.size(); ++page) {
                // A refused pass gives no further values, so its result ends with the marker and
                // the other pages go on.
                if (values[page].endsWith(kRefused))
                    continue;
                const RunData::Evaluation evaluation = data.EvaluateValue(inFlight[page], line);
                values[page].append(evaluation.refused ? kRefused : evaluation.value);
            }
        }
        // Passes end in the order they were started, so refused records reach the error log in
        // file order however many pages ran side by side.
        for (size_t page = 0; page < inFlight.size(); ++page) {
            result.append(values[page].join(QLatin1Char(',')));
            data.EndPass(inFlight[page],
                         values[page].endsWith(kRefused) ? PassOutcome::Refused : PassOutcome::WentThrough);
        }
    }
}

// The rows pair the number of passes asked for with the file that must be left, byte for byte.
// Line ends, a byte-order mark and the encoding of unused records are part of what is compared.
void TestRunData::passesAndDataFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint32>("datasets");
    QTest::addColumn<bool>("deleteDataFile");
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QByteArray>("dataAfter");
    QTest::addColumn<QByteArray>("errorLog");

    // The script: one value line, so a well-formed record is "value;".
    const QByteArray three("a;\r\nb;\r\nc;\r\n");
    const QStringList abc{"a", "b", "c"};

    QTest::newRow("datasets 0: one pass per record, file unchanged")
        << three << 0 << false << abc << false << three << QByteArray();
    // Two of three records are used. What stays is "c;" with its line end, followed by one empty
    // line, which gives "c;\r\n\r\n".
    QTest::newRow("datasets 2: used records removed")
        << three << 2 << false << QStringList{"a", "b"} << false << QByteArray("c;\r\n\r\n") << QByteArray();
    // With nothing left over, only the closing empty line remains. The next row asks for more than
    // there is, and then even that line is gone.
    QTest::newRow("datasets equal to the records: one empty line")
        << three << 3 << false << abc << false << QByteArray("\r\n") << QByteArray();
    // Each record is used once: passes beyond the records would resend the last or send empty ones.
    QTest::newRow("datasets 5 of three records: three passes, file emptied")
        << three << 5 << false << abc << false << QByteArray() << QByteArray();
    QTest::newRow("datasets -1: one empty line")
        << three << -1 << false << abc << false << QByteArray("\r\n") << QByteArray();
    QTest::newRow("deleting: used, then deleted")
        << three << 0 << true << abc << true << QByteArray() << QByteArray();
    // Deleting applies to a file that was used up. Here two records are left, so the file stays,
    // and without the closing empty line that a run without deleting adds.
    QTest::newRow("deleting keeps the records no pass used")
        << three << 1 << true << QStringList{"a"} << false << QByteArray("b;\r\nc;\r\n") << QByteArray();
    QTest::newRow("one record, three passes asked: one pass")
        << QByteArray("only;\r\n") << 3 << false << QStringList{"only"} << false << QByteArray()
        << QByteArray();
    QTest::newRow("no records: no pass") << QByteArray("\r\n\r\n") << 0 << false << QStringList{} << false
                                         << QByteArray("\r\n\r\n") << QByteArray();
    // Asking for 2 passes of 0 records counts as asking for more than there is, so the file is
    // emptied. The row above asks for 0 and leaves the same bytes alone.
    QTest::newRow("no records, two passes asked: no pass, nothing logged")
        << QByteArray("\r\n\r\n") << 2 << false << QStringList{} << false << QByteArray() << QByteArray();
    // A last line without a line end is no record yet: it stays at the end, as it was.
    QTest::newRow("LF file keeps LF, empty lines dropped, unended last line kept")
        << QByteArray("a;\nb;\n\nc;") << 1 << false << QStringList{"a"} << false << QByteArray("b;\n\nc;")
        << QByteArray();
    // Just one record is complete, so there is one pass. The unended "b;" may be a line another
    // program is still writing, and deleting the file would lose it.
    QTest::newRow("deleting: unended last line kept, file not deleted")
        << QByteArray("a;\r\nb;") << 0 << true << QStringList{"a"} << false << QByteArray("b;")
        << QByteArray();
    // A run that only reads takes the file as it stands, as a file written by hand often ends.
    QTest::newRow("datasets 0: unended last line is a record")
        << QByteArray("a;\r\nb;") << 0 << false << QStringList{"a", "b"} << false << QByteArray("a;\r\nb;")
        << QByteArray();
    QTest::newRow("LF file emptied to an LF line")
        << QByteArray("a;\nb;\n") << -1 << false << QStringList{"a", "b"} << false << QByteArray("\n")
        << QByteArray();
    // A lone CR ends a record when the file is read, but it is not kept when the file is written:
    // the two records left come back with CR LF.
    QTest::newRow("lone CR file rewritten with CR LF")
        << QByteArray("a;\rb;\rc;\r") << 1 << false << QStringList{"a"} << false
        << QByteArray("b;\r\nc;\r\n\r\n") << QByteArray();
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                        "a;\r\nb;\r\n")
                                          << 1 << false << QStringList{"a"} << false
                                          << QByteArray("\xEF\xBB\xBF"
                                                        "b;\r\n\r\n")
                                          << QByteArray();
    // Two passes asked of one record empty the file, yet the three bytes of the mark stay, so
    // records added later still follow a marked start.
    QTest::newRow("byte-order mark alone when nothing is left")
        << QByteArray("\xEF\xBB\xBF"
                      "a;\r\n")
        << 2 << false << QStringList{"a"} << false << QByteArray("\xEF\xBB\xBF") << QByteArray();
    // The byte E9 followed by ";" is not valid UTF-8, so it is read as Windows-1252 "é". The
    // unused record FC 80 must pass through the rewrite as bytes, without being decoded and
    // encoded again.
    QTest::newRow("Windows-1252 records keep their bytes")
        << QByteArray("\xE9;\r\n\xFC\x80;\r\n") << 1 << false << QStringList{QString::fromUtf8("é")} << false
        << QByteArray("\xFC\x80;\r\n\r\n") << QByteArray();
    // The encoding is settled for each record by itself: C3 A9 and E9 both come out as "é" in one
    // file.
    QTest::newRow("UTF-8 and 1252 records side by side")
        << QByteArray("\xC3\xA9;\n\xE9;\n") << 0 << false
        << QStringList{QString::fromUtf8("é"), QString::fromUtf8("é")} << false
        << QByteArray("\xC3\xA9;\n\xE9;\n") << QByteArray();
    // The script has one value line, so both two-value records are refused, while the third still
    // goes through. The log must hold their bytes unconverted, E9 and 80 included.
    QTest::newRow("malformed records logged as read")
        << QByteArray("a;x;\r\n\xE9;\x80;\r\nc;\r\n") << 0 << false << QStringList{kRefused, kRefused, "c"}
        << false << QByteArray("a;x;\r\n\xE9;\x80;\r\nc;\r\n") << QByteArray("a;x;\r\n\xE9;\x80;\r\n");
}

void TestRunData::passesAndDataFile()
{
    QFETCH(QByteArray, data);
    QFETCH(qint32, datasets);
    QFETCH(bool, deleteDataFile);
    QFETCH(QStringList, passes);
    QFETCH(bool, deleted);
    QFETCH(QByteArray, dataAfter);
    QFETCH(QByteArray, errorLog);

    const QString dataPath = path("scripts/data.txt");
    // The data-file line names the file by its full path and ";" as the separator. The field line
    // takes column 0, so each pass gives the first value of its record.
    const QStringList script{"http://example.org/", "use{" + dataPath + "|;}", "0;text;a;={0}",
                             "0;submit;go;"};

    // Pages side by side take the records in the same order and leave the same files.
    for (const int pages : {1, 3}) {
        // A failing check returns from the function at once; the guard still runs then and says
        // which number of pages it was.
        const auto sayWhich = qScopeGuard([pages] {
            if (QTest::currentTestFailed())
                qWarning("with %d pages", pages);
        });
        // The log of the one-page round would otherwise still be there in the three-page round.
        // The data file needs no removal, as it is written whole again.
        QFile::remove(path("program/error.txt"));
        QVERIFY(writeWhole(dataPath, data));
        QCOMPARE(run(script, deleteDataFile, datasets, pages), passes);
        QCOMPARE(QFile::exists(dataPath), !deleted);
        if (!deleted)
            QCOMPARE(readFile(dataPath), dataAfter);
        QCOMPARE(readFile(path("program/error.txt")), errorLog);
        QCOMPARE(QFile::exists(path("user/error.txt")), false);
        // The rewrite leaves no file of its own behind.
        QCOMPARE(QDir(path("scripts")).entryList(QDir::Files | QDir::Hidden),
                 deleted ? QStringList{} : QStringList{"data.txt"});
    }
}

void TestRunData::withoutDataFile()
{
    // One pass whatever was asked, column references are empty, and no file is touched.
    RunData data(environment(), path("scripts/run.qls"), RecordChoice::consuming(5), true);
    const QStringList script{"http://example.org/", "0;text;a;={0}", "0;text;b;={randomnum->1}",
                             "0;text;c;=x"};
    const auto prepared = data.PrepareData(script, 3);
    QVERIFY(prepared);
    QCOMPARE(prepared->passCount, 1);
    QCOMPARE(prepared->firstCommandLine, 2);
    QVERIFY(!data.usesData());
    // Column 0 is empty without a record, a random number below 1 can only be 0, and "x" is
    // literal: joined, that is ",0,x".
    QCOMPARE(passes(data, script, *prepared), QStringList{",0,x"});
    data.FinishData();
    QCOMPARE(QDir(path("scripts")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(QDir(path("program")).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// Each row is one value line, evaluated against the same record and the same replacement table.
// Columns count from 0, so the record has columns 0 to 3.
void TestRunData::values_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");

    // Record: "Quoted";yes;Key ;x;   Replacements: Yes;1  yes;2  ab;X;more  Key ; spaced
    QTest::newRow("literal") << "0;text;a;=plain"
                             << "plain";
    QTest::newRow("quotes dropped") << "0;text;a;=\"say \"hi\"\""
                                    << "say hi";
    QTest::newRow("column") << "0;text;a;={0}"
                            << "Quoted";
    // Column 1 is "yes", which the table then turns into "1": replacement comes after the column
    // is looked up.
    QTest::newRow("column replaced") << "0;text;a;={1}"
                                     << "1";
    // "YES" fits both "Yes;1" and "yes;2". Case does not count and the first entry wins.
    QTest::newRow("replacement in other case") << "0;text;a;=YES"
                                               << "1";
    QTest::newRow("replacement ends at the next ;") << "0;text;a;=AB"
                                                    << "X";
    // Column 2 is "Key " with its space, and the entry is "Key ; spaced". Trimming the key, the
    // value or the replacement would change the result.
    QTest::newRow("no trimming of keys or replacements") << "0;text;a;={2}"
                                                         << " spaced";
    QTest::newRow("only whole values replaced") << "0;text;a;=yes!"
                                                << "yes!";
    QTest::newRow("braces anywhere removed") << "0;text;a;={1}}"
                                             << "1";
    QTest::newRow("column the record lacks") << "0;text;a;={9}"
                                             << "";
    QTest::newRow("negative column") << "0;text;a;={-1}"
                                     << "";
    QTest::newRow("column no number") << "0;text;a;={abc}"
                                      << "";
    QTest::newRow("no =") << "0;text;a;"
                          << "";
    QTest::newRow("cut at the second =") << "0;text;a;=a=b"
                                         << "a";
    QTest::newRow("random with maximum 1") << "0;text;a;={randomnum->1}"
                                           << "0";
    QTest::newRow("random without maximum") << "0;text;a;={randomnum}"
                                            << "0";
    QTest::newRow("random with unreadable maximum") << "0;text;a;={randomnum->ten}"
                                                    << "0";
    QTest::newRow("random maximum ends at a second ->") << "0;text;a;={randomnum->1->9}"
                                                        << "0";
}

void TestRunData::values()
{
    QFETCH(QString, line);
    QFETCH(QString, value);

    // The empty line and the line without a separator stand before "ab" and "Key " on purpose:
    // they must not keep the entries after them from being read.
    QVERIFY(writeWhole(path("program/replace.txt"),
                       "Yes;1\r\nyes;2\r\n\r\nno separator\r\nab;X;more\r\nKey ; spaced\r\n"));
    QVERIFY(writeWhole(path("scripts/data.txt"), "\"Quoted\";yes;Key ;x;\r\n"));
    RunData data(environment(), path("scripts/run.qls"), RecordChoice::eachRecord(), false);
    data.LoadReplacements();
    // Four value lines are announced because the record has four values. Any other number would
    // make it malformed, and the rows with columns or random numbers would be refused.
    QVERIFY(data.PrepareData({"http://example.org/", "use{data.txt|;}"}, 4));

    const RunData::Evaluation evaluation = data.EvaluateValue(0, line);
    QVERIFY(!evaluation.refused);
    QCOMPARE(evaluation.value, value);
}

void TestRunData::randomNumbers()
{
    RunData data(environment(), path("scripts/run.qls"), RecordChoice::eachRecord(), false);
    QVERIFY(data.PrepareData({"http://example.org/"}, 1));
    QSet<int> seen;
    // With ten numbers equally likely, 200 equal draws would have a chance of 1 in 10 to the
    // 199th, so asking for more than one distinct number does not make the test fail by luck.
    for (int draw = 0; draw < 200; ++draw) {
        bool ok = false;
        const int number = data.EvaluateValue(0, "0;text;a;={randomnum->10}").value.toInt(&ok);
        QVERIFY(ok);
        QVERIFY(number >= 0 && number < 10);
        seen.insert(number);
    }
    QVERIFY(seen.size() > 1);
}

void TestRunData::onlyValueFunctionsCheckTheRecord()
{
    // Two values for two value lines, but "b" lacks its closing ";", which is enough to make the
    // record malformed.
    QVERIFY(writeWhole(path("scripts/data.txt"), "a;b\r\n"));
    RunData data(environment(), path("scripts/run.qls"), RecordChoice::eachRecord(), false);
    QVERIFY(data.PrepareData({"http://example.org/", "use{data.txt|;}"}, 2));

    const std::optional<int> pass = data.startPass();
    QCOMPARE(pass, std::optional<int>(0));
    // A literal does not need the record and goes through. A random number does not read the
    // record either, yet it is refused like a column.
    QVERIFY(!data.EvaluateValue(*pass, "0;text;a;=literal").refused);
    QVERIFY(data.EvaluateValue(*pass, "0;text;a;={randomnum->10000}").refused);
    QVERIFY(data.EvaluateValue(*pass, "0;text;a;={0}").refused);
    // The record is logged once, when its pass ends.
    QVERIFY(!QFile::exists(path("program/error.txt")));
    // Two evaluations were refused above, but the record belongs in the log once, so it is EndPass
    // that writes it.
    data.EndPass(*pass, PassOutcome::Refused);
    QCOMPARE(readFile(path("program/error.txt")), QByteArray("a;b\r\n"));
}

void TestRunData::dataFileLookup_data()
{
    QTest::addColumn<QString>("where");   // where the data file lies: "current", "script" or "nowhere"
    QTest::addColumn<bool>("absolute");   // the data-file line names it by absolute path
    QTest::addColumn<QString>("foundIn"); // where the run finds it; empty: the run ends

    QTest::addColumn<QString>("dataFolder"); // the environment's: "." the current folder, empty none

    QTest::newRow("bare name beside the script") << "script" << false << "script"
                                                 << ".";
    QTest::newRow("bare name in the current folder") << "current" << false << "current"
                                                     << ".";
    QTest::newRow("bare name nowhere") << "nowhere" << false << ""
                                       << ".";
    QTest::newRow("absolute path") << "script" << true << "script"
                                   << ".";
    QTest::newRow("absolute path missing") << "nowhere" << true << ""
                                           << ".";
    // A program that has no current folder of its user's choosing looks beside the script only.
    QTest::newRow("script's folder only: beside the script") << "script" << false << "script"
                                                             << "";
    QTest::newRow("script's folder only: current folder not looked at") << "current" << false << ""
                                                                        << "";
}

void TestRunData::dataFileLookup()
{
    QFETCH(QString, where);
    QFETCH(bool, absolute);
    QFETCH(QString, foundIn);
    QFETCH(QString, dataFolder);

    QVERIFY(QDir(m_dir->path()).mkpath("current"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("current")));
    // The current folder belongs to the whole process. The guard puts it back on every way out,
    // failed checks included, before the temporary folder is deleted.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    if (where != QLatin1String("nowhere"))
        QVERIFY(writeWhole(path(where == QLatin1String("script") ? "scripts/data.txt" : "current/data.txt"),
                           "v;\n"));
    const QString named = absolute ? path("scripts/data.txt") : QStringLiteral("data.txt");
    const QStringList script{"http://example.org/", "use{" + named + "|;}", "0;text;a;={0}"};

    RunEnvironment lookingIn = environment();
    lookingIn.dataFolder = dataFolder;
    RunData data(lookingIn, path("scripts/run.qls"), RecordChoice::consuming(1), false);
    const auto prepared = data.PrepareData(script, 1);
    // An empty foundIn stands for a run that must end at the data file, which PrepareData tells by
    // returning no passes.
    QCOMPARE(prepared.has_value(), !foundIn.isEmpty());
    if (foundIn.isEmpty()) {
        // The run ends before any pass: nothing is logged, nothing written.
        QCOMPARE(QDir(path("program")).entryList(QDir::Files), QStringList{});
        return;
    }
    QCOMPARE(prepared->firstCommandLine, 3);
    // The run may hold a relative path, and the temporary folder may be reached through a symbolic
    // link, so both sides are resolved before they are compared.
    QCOMPARE(QFileInfo(data.dataPath()).canonicalFilePath(),
             QFileInfo(path(foundIn == QLatin1String("script") ? "scripts/data.txt" : "current/data.txt"))
                 .canonicalFilePath());
    QCOMPARE(passes(data, script, *prepared), QStringList{"v"});
}

void TestRunData::appendedRecordsSurviveTheRewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("during"); // what another program does to the file during the run
    QTest::addColumn<bool>("appends");      // `during` is appended, else it replaces the file
    QTest::addColumn<qint32>("datasets");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("LF records appended")
        << QByteArray("a;\nb;\n") << QByteArray("c;\nd;\n") << true << 1 << QByteArray("b;\nc;\nd;\n\n");
    // The file's own line ends decide: the "c;" appended with LF is written back with CR LF, like
    // the records that were there before.
    QTest::newRow("CR LF file, appended in LF, kept in CR LF")
        << QByteArray("a;\r\nb;\r\n") << QByteArray("c;\n") << true << 1 << QByteArray("b;\r\nc;\r\n\r\n");
    QTest::newRow("appended 1252 bytes kept")
        << QByteArray("a;\r\n") << QByteArray("\xE9;\r\n") << true << 1 << QByteArray("\xE9;\r\n\r\n");
    QTest::newRow("datasets -1 keeps what was appended")
        << QByteArray("a;\r\nb;\r\n") << QByteArray("c;\r\n") << true << -1 << QByteArray("c;\r\n\r\n");
    // Three passes asked of one record would leave an empty file. The record appended meanwhile is
    // kept, and with it the closing empty line.
    QTest::newRow("more datasets than records keeps what was appended")
        << QByteArray("a;\n") << QByteArray("c;\n") << true << 3 << QByteArray("c;\n\n");
    QTest::newRow("appended empty lines only")
        << QByteArray("a;\nb;\n") << QByteArray("\n\n") << true << 1 << QByteArray("b;\n\n");
    // Another program's file is not ours to rewrite: it stays as that program left it.
    QTest::newRow("file rewritten otherwise: left alone")
        << QByteArray("a;\nb;\n") << QByteArray("x;\ny;\nz;\n") << false << 1 << QByteArray("x;\ny;\nz;\n");
    // What is left is a true beginning of the old file, but 3 bytes where 9 were read. No
    // appending can explain that, so the file is not touched.
    QTest::newRow("file cut shorter: left alone")
        << QByteArray("a;\nb;\nc;\n") << QByteArray("a;\n") << false << 1 << QByteArray("a;\n");
}

void TestRunData::appendedRecordsSurviveTheRewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, during);
    QFETCH(bool, appends);
    QFETCH(qint32, datasets);
    QFETCH(QByteArray, after);

    const QString dataPath = path("scripts/data.txt");
    QVERIFY(writeWhole(dataPath, before));
    const QStringList script{"http://example.org/", "use{data.txt|;}", "0;text;a;={0}"};
    RunData data(environment(), path("scripts/run.qls"), RecordChoice::fromCount(datasets), false);
    const auto prepared = data.PrepareData(script, 1);
    QVERIFY(prepared);
    // All passes are over before the file is changed, and FinishData has not run yet: the change
    // falls between reading the records and rewriting the file.
    passes(data, script, *prepared);

    QVERIFY(writeWhole(dataPath, during,
                       appends ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    data.FinishData();
    QCOMPARE(readFile(dataPath), after);
    // A file left alone because another program replaced it is reported as a fault; plain
    // appending is not.
    QCOMPARE(data.faulted(), !appends);
}

void TestRunData::errorLogFallsBackToUserFolder()
{
    // A program folder that cannot hold a file, whoever runs the test: it lies under a regular file.
    QVERIFY(writeWhole(path("blocker"), "not a folder"));
    // A folder cannot be made below a regular file, so this holds even for a user whom permissions
    // do not stop. Neither "user" nor "nested" exists yet, so the fallback has to create both.
    const RunEnvironment unwritable{path("blocker/program"), path("user/nested")};
    QVERIFY(writeWhole(path("scripts/data.txt"), "bad\r\n\xE9\r\n"));

    RunData data(unwritable, path("scripts/run.qls"), RecordChoice::eachRecord(), false);
    const QStringList script{"http://example.org/", "use{data.txt|;}", "0;text;a;={0}"};
    const auto prepared = data.PrepareData(script, 1);
    QVERIFY(prepared);
    // Both records lack the closing ";" and are refused. Both must arrive in the one log, as the
    // bytes they were read with.
    QCOMPARE(passes(data, script, *prepared), (QStringList{kRefused, kRefused}));
    QCOMPARE(readFile(path("user/nested/error.txt")), QByteArray("bad\r\n\xE9\r\n"));
}

void TestRunData::replacementsOfTheUser_data()
{
    QTest::addColumn<bool>("programFolderWritable");
    QTest::addColumn<QStringList>("values"); // of the record's three columns

    QTest::newRow("program folder writable: its table alone")
        << true << QStringList{"program", "only-program", "user"};
    // "shared" is in both tables and the user's entry wins; "missing" and "user" are each in one
    // table only and are found there.
    QTest::newRow("program folder read-only: the user's table too, first")
        << false << QStringList{"mine", "only-program", "theirs"};
}

void TestRunData::replacementsOfTheUser()
{
    QFETCH(bool, programFolderWritable);
    QFETCH(QStringList, values);

    ReadOnlyFolder program(path("installed"));
    // Written before the folder is locked, since afterwards nothing could be put into it.
    QVERIFY(writeWhole(program.path() + "/replace.txt", "shared;program\r\nmissing;only-program\r\n"));
    QVERIFY(QDir().mkpath(path("config")));
    QVERIFY(writeWhole(path("config/replace.txt"), "Shared;mine\r\nuser;theirs\r\n"));
    if (!programFolderWritable) {
        // Where the lock would have no effect, the folder would stay writable and the row would
        // test the wrong case, so it is skipped.
        if (!program.canLock())
            QSKIP("a root without a file system of its own writes into any folder");
        QVERIFY(program.lock());
    }
    QVERIFY(writeWhole(path("scripts/data.txt"), "shared;missing;user;\r\n"));

    RunData data(RunEnvironment{program.path(), path("user"), path("config")}, path("scripts/run.qls"),
                 RecordChoice::eachRecord(), false);
    data.LoadReplacements();
    QVERIFY(data.PrepareData({"http://example.org/", "use{data.txt|;}"}, 3));
    QStringList evaluated;
    for (const char* line : {"0;text;a;={0}", "0;text;b;={1}", "0;text;c;={2}"})
        evaluated.append(data.EvaluateValue(0, line).value);
    // With a writable program folder the third value stays "user": the user's table, which would
    // make it "theirs", is not read.
    QCOMPARE(evaluated, values);
}

// No window or engine is needed here, so the tests run with a plain core application.
QTEST_GUILESS_MAIN(TestRunData)
#include "tst_RunData.moc"
