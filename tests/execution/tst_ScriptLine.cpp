#include "execution/ScriptLine.h"

#include <QTest>

class tst_ScriptLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineKinds_data();
    void lineKinds();
    void countValueLines();
    void valueText_data();
    void valueText();
    void splitFieldLine_data();
    void splitFieldLine();
    void parseDataFileLine_data();
    void parseDataFileLine();
    void recordFields_data();
    void recordFields();
};

void tst_ScriptLine::lineKinds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("startAddress");
    QTest::addColumn<bool>("addressLine");
    QTest::addColumn<bool>("dataFileLine");
    QTest::addColumn<bool>("valueLine");

    QTest::newRow("http address") << "http://example.org/" << true << true << false << false;
    QTest::newRow("https address") << "https://example.org/?a=1" << true << true << false << false;
    QTest::newRow("upper-case scheme") << "HTTP://example.org/" << false << false << false << false;
    QTest::newRow("capital https") << "Https://example.org/" << false << false << false << false;
    QTest::newRow("address not at start") << " http://example.org/" << false << true << false << false;
    QTest::newRow("address inside a value") << "0;text;q;=see http://x/" << false << true << false << false;
    QTest::newRow("field line with value") << "0;text;q;=abc" << false << false << false << true;
    QTest::newRow("http in any case is no value line")
        << "0;text;q;=HtTp" << false << false << false << false;
    QTest::newRow("field line without value") << "0;text;q;" << false << false << false << false;
    QTest::newRow("submit line") << "0;submit;go;" << false << false << false << false;
    QTest::newRow("data-file line") << "use{data.txt|;}" << false << false << true << false;
    QTest::newRow("data-file line in capitals") << "Use{data.txt|;}" << false << false << false << false;
    QTest::newRow("data-file line after a blank") << " use{data.txt|;}" << false << false << false << false;
}

void tst_ScriptLine::lineKinds()
{
    QFETCH(QString, line);
    QFETCH(bool, startAddress);
    QFETCH(bool, addressLine);
    QFETCH(bool, dataFileLine);
    QFETCH(bool, valueLine);

    QCOMPARE(ScriptLine::isStartAddress(line), startAddress);
    QCOMPARE(ScriptLine::isAddressLine(line), addressLine);
    QCOMPARE(ScriptLine::isDataFileLine(line), dataFileLine);
    QCOMPARE(ScriptLine::isValueLine(line), valueLine);
}

void tst_ScriptLine::countValueLines()
{
    const QStringList lines{
        "http://example.org/", "use{data.txt|;}", "0;text;a;={0}",           "0;text;b;=x",
        "0;submit;go;",        "1;href;3;",       "http://example.org/?q=1", "a=b=c"};
    QCOMPARE(ScriptLine::countValueLines(lines), 3);
}

void tst_ScriptLine::valueText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "0;text;q;=abc" << true << "abc";
    QTest::newRow("cut at the second =") << "0;text;q;=a=b" << true << "a";
    QTest::newRow("empty value") << "0;text;q;=" << true << "";
    QTest::newRow("semicolon kept") << "0;text;q;=x;y" << true << "x;y";
    QTest::newRow("= in the form key shifts it") << "f=1;text;q;=v" << true << "1;text;q;";
    QTest::newRow("no =") << "0;text;q;" << false << "";
    QTest::newRow("value function") << "0;text;q;={randomnum->10}" << true << "{randomnum->10}";
}

void tst_ScriptLine::valueText()
{
    QFETCH(QString, line);
    QFETCH(bool, hasValue);
    QFETCH(QString, expected);

    const std::optional<QString> text = ScriptLine::valueText(line);
    QCOMPARE(text.has_value(), hasValue);
    if (hasValue)
        QCOMPARE(*text, expected);
}

void tst_ScriptLine::splitFieldLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isFieldLine");
    QTest::addColumn<QString>("formKey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("element");

    QTest::newRow("with value") << "0;text;q;=v" << true << "0"
                                << "text"
                                << "q";
    QTest::newRow("blanks around the form key") << "  login ;text;q;" << true << "login"
                                                << "text"
                                                << "q";
    QTest::newRow("tab stays, type and element untrimmed") << "\tf ; Submit;q ;" << true << "\tf"
                                                           << " Submit"
                                                           << "q ";
    QTest::newRow("three fields without trailing ;") << ";href;3" << true << ""
                                                     << "href"
                                                     << "3";
    QTest::newRow("two fields") << "0;text" << false << ""
                                << ""
                                << "";
    QTest::newRow("https address in a command line") << "https://example.org/" << false << ""
                                                     << ""
                                                     << "";
    QTest::newRow("stray word") << "word" << false << ""
                                << ""
                                << "";
}

void tst_ScriptLine::splitFieldLine()
{
    QFETCH(QString, line);
    QFETCH(bool, isFieldLine);
    QFETCH(QString, formKey);
    QFETCH(QString, type);
    QFETCH(QString, element);

    const auto field = ScriptLine::splitFieldLine(line);
    QCOMPARE(field.has_value(), isFieldLine);
    if (!isFieldLine)
        return;
    QCOMPARE(field->formKey, formKey);
    QCOMPARE(field->type, type);
    QCOMPARE(field->element, element);
}

void tst_ScriptLine::parseDataFileLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("separator");

    QTest::newRow("as the editor writes it") << "use{data.txt|;}"
                                             << "data.txt"
                                             << ";";
    QTest::newRow("absolute path, comma") << "use{/srv/in/data.csv|,}"
                                          << "/srv/in/data.csv"
                                          << ",";
    QTest::newRow("no separator") << "use{data.txt}"
                                  << "data.txt"
                                  << "";
    QTest::newRow("separator ends at the next |") << "use{data.txt|;|x}"
                                                  << "data.txt"
                                                  << ";";
    QTest::newRow("every use{ and } dropped") << "use{a}use{b}|;}"
                                              << "ab"
                                              << ";";
    QTest::newRow("empty path") << "use{|;}"
                                << ""
                                << ";";
}

void tst_ScriptLine::parseDataFileLine()
{
    QFETCH(QString, line);
    QFETCH(QString, path);
    QFETCH(QString, separator);

    const ScriptLine::DataFileLine parsed = ScriptLine::parseDataFileLine(line);
    QCOMPARE(parsed.path, path);
    QCOMPARE(parsed.separator, separator);
}

void tst_ScriptLine::recordFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("written by the program") << "a;b;"
                                            << ";" << QStringList{"a", "b", ""};
    QTest::newRow("without final separator") << "a;b"
                                             << ";" << QStringList{"a", "b"};
    QTest::newRow("empty fields") << ";;"
                                  << ";" << QStringList{"", "", ""};
    QTest::newRow("empty record") << ""
                                  << ";" << QStringList{};
    QTest::newRow("empty separator") << "a;b;"
                                     << "" << QStringList{"a;b;"};
    QTest::newRow("empty record, empty separator") << ""
                                                   << "" << QStringList{};
    QTest::newRow("longer separator") << "a||b||"
                                      << "||" << QStringList{"a", "b", ""};
}

void tst_ScriptLine::recordFields()
{
    QFETCH(QString, record);
    QFETCH(QString, separator);
    QFETCH(QStringList, fields);

    QCOMPARE(ScriptLine::recordFields(record, separator), fields);
}

QTEST_APPLESS_MAIN(tst_ScriptLine)
#include "tst_ScriptLine.moc"
