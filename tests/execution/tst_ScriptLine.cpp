/*
 * Pins down the grammar of single script lines and data records, from both sides. The first tests
 * feed texts to the readers: what kind a line is, its value, its field parts, the data file it
 * names, the fields of a record. The later ones build lines and records with the writers and pass
 * them through those same readers, so that whatever a writer agrees to write is read back with the
 * same meaning. A writer returns no line where that would fail, and the rows fix these refusals
 * too.
 */
#include "execution/script/ScriptLine.h"

#include <QTest>

// Needed for the enum to be a column of QTest's data table; fieldType() fetches it back by this
// type.
Q_DECLARE_METATYPE(ScriptLine::FieldType)

class TestScriptLine : public QObject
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
    void fieldType_data();
    void fieldType();
    void parseDataFileLine_data();
    void parseDataFileLine();
    void recordFields_data();
    void recordFields();
    void writtenFieldLinesReadBack_data();
    void writtenFieldLinesReadBack();
    void writtenLinkLinesReadBack();
    void writtenDataFileLinesReadBack_data();
    void writtenDataFileLinesReadBack();
    void writtenRecordsKeepTheirWidth_data();
    void writtenRecordsKeepTheirWidth();
};

// The four kinds are asked independently, so a line can be of several at once or of none. A start
// address is also an address line, while a submit line is none of the four.
void TestScriptLine::lineKinds_data()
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
    // A start address must begin the line, but an address line only has to contain one. This blank
    // therefore costs the line the first kind and not the second.
    QTest::newRow("address not at start") << " http://example.org/" << false << true << false << false;
    // The address wins over the value: although the line has an '=', it is not a value line.
    QTest::newRow("address inside a value") << "0;text;q;=see http://x/" << false << true << false << false;
    QTest::newRow("field line with value") << "0;text;q;=abc" << false << false << false << true;
    // Two rules differ in letter case. Any spelling of "http" rules out a value line, even without
    // "://", but only the small-letter address makes an address line, so this line is neither.
    QTest::newRow("http in any case is no value line")
        << "0;text;q;=HtTp" << false << false << false << false;
    QTest::newRow("field line without value") << "0;text;q;" << false << false << false << false;
    QTest::newRow("submit line") << "0;submit;go;" << false << false << false << false;
    QTest::newRow("data-file line") << "use{data.txt|;}" << false << false << true << false;
    // The mark is matched in small letters and at the very start, as the next row shows with a
    // blank before it.
    QTest::newRow("data-file line in capitals") << "Use{data.txt|;}" << false << false << false << false;
    QTest::newRow("data-file line after a blank") << " use{data.txt|;}" << false << false << false << false;
}

void TestScriptLine::lineKinds()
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

void TestScriptLine::countValueLines()
{
    // The three that count are "0;text;a;={0}", "0;text;b;=x" and "a=b=c". The last is no field
    // line, yet it has an '=' and no "http", which is enough. The address with "?q=1" has an '='
    // as well but drops out for its "http".
    const QStringList lines{
        "http://example.org/", "use{data.txt|;}", "0;text;a;={0}",           "0;text;b;=x",
        "0;submit;go;",        "1;href;3;",       "http://example.org/?q=1", "a=b=c"};
    QCOMPARE(ScriptLine::countValueLines(lines), 3);
}

void TestScriptLine::valueText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "0;text;q;=abc" << true << "abc";
    // The value is the piece between the first and the second '=', so a value cannot hold an '='
    // itself. This is why withValue() has to refuse such values further down.
    QTest::newRow("cut at the second =") << "0;text;q;=a=b" << true << "a";
    QTest::newRow("empty value") << "0;text;q;=" << true << "";
    QTest::newRow("semicolon kept") << "0;text;q;=x;y" << true << "x;y";
    // The first '=' of the line is taken wherever it stands. Here that is the one in "f=1", so the
    // value runs from "1" up to the '=' that was meant to start it.
    QTest::newRow("= in the form key shifts it") << "f=1;text;q;=v" << true << "1;text;q;";
    // No '=' gives no value at all, which callers must keep apart from the empty value of a line
    // that ends in '='.
    QTest::newRow("no =") << "0;text;q;" << false << "";
    QTest::newRow("value function") << "0;text;q;={randomnum->10}" << true << "{randomnum->10}";
}

void TestScriptLine::valueText()
{
    QFETCH(QString, line);
    QFETCH(bool, hasValue);
    QFETCH(QString, expected);

    const std::optional<QString> text = ScriptLine::valueText(line);
    QCOMPARE(text.has_value(), hasValue);
    // Without a value there is nothing to dereference; the line above has already checked that
    // this was expected.
    if (hasValue)
        QCOMPARE(*text, expected);
}

void TestScriptLine::splitFieldLine_data()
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
    // Only the form key is trimmed, and only of blanks: "\tf " loses its last blank and keeps the
    // tab. Type and element are taken as they stand, so " Submit" is not the type "submit".
    QTest::newRow("tab stays, type and element untrimmed") << "\tf ; Submit;q ;" << true << "\tf"
                                                           << " Submit"
                                                           << "q ";
    // Three pieces are enough; the last ';' may be missing. An empty form key is a valid one.
    QTest::newRow("three fields without trailing ;") << ";href;3" << true << ""
                                                     << "href"
                                                     << "3";
    QTest::newRow("two fields") << "0;text" << false << ""
                                << ""
                                << "";
    // An address has no ';' here and so fails for want of three pieces, not because it is an
    // address.
    QTest::newRow("https address in a command line") << "https://example.org/" << false << ""
                                                     << ""
                                                     << "";
    QTest::newRow("stray word") << "word" << false << ""
                                << ""
                                << "";
}

void TestScriptLine::splitFieldLine()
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
    // The kind must be what fieldType() says of the untrimmed type, so that the two ways of asking
    // cannot drift apart.
    QCOMPARE(field->kind, ScriptLine::fieldType(type));
}

void TestScriptLine::fieldType_data()
{
    using ScriptLine::FieldType;
    QTest::addColumn<QString>("type");
    QTest::addColumn<FieldType>("kind");

    // These eight names are matched exactly. The other types in the table, "text" and the empty
    // one among them, come out as Value, so a misspelt type does not raise an error but sets a
    // value.
    QTest::newRow("select-one") << "select-one" << FieldType::SelectOne;
    QTest::newRow("select-multiple") << "select-multiple" << FieldType::SelectMultiple;
    QTest::newRow("radio") << "radio" << FieldType::Radio;
    QTest::newRow("checkbox") << "checkbox" << FieldType::Checkbox;
    QTest::newRow("submit") << "submit" << FieldType::Submit;
    QTest::newRow("href") << "href" << FieldType::Link;
    QTest::newRow("hidden") << "hidden" << FieldType::Hidden;
    QTest::newRow("password") << "password" << FieldType::Password;
    QTest::newRow("text") << "text" << FieldType::Value;
    QTest::newRow("empty") << "" << FieldType::Value;
    // Letter case and blanks count, for every reader: such a line sets a value.
    QTest::newRow("Submit with a capital") << "Submit" << FieldType::Value;
    QTest::newRow("SUBMIT") << "SUBMIT" << FieldType::Value;
    QTest::newRow("CheckBox") << "CheckBox" << FieldType::Value;
    QTest::newRow("SELECT-ONE") << "SELECT-ONE" << FieldType::Value;
    QTest::newRow("submit after a blank") << " submit" << FieldType::Value;
    QTest::newRow("HREF") << "HREF" << FieldType::Value;
    QTest::newRow("Password") << "Password" << FieldType::Value;
}

void TestScriptLine::fieldType()
{
    QFETCH(QString, type);
    QFETCH(ScriptLine::FieldType, kind);
    QCOMPARE(ScriptLine::fieldType(type), kind);
}

void TestScriptLine::parseDataFileLine_data()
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
    // A missing separator comes out as an empty text, the same as one left empty. recordFields()
    // then takes the whole record as one field.
    QTest::newRow("no separator") << "use{data.txt}"
                                  << "data.txt"
                                  << "";
    // Without the marks this is "data.txt|;|x". The path is the first piece between the bars and
    // the separator the second; the rest is ignored.
    QTest::newRow("separator ends at the next |") << "use{data.txt|;|x}"
                                                  << "data.txt"
                                                  << ";";
    // The marks are removed wherever they occur, not just at the ends: "use{a}use{b}|;}" shrinks
    // to "ab|;", which gives the path "ab". A path that holds such a mark would therefore be read
    // back changed.
    QTest::newRow("every use{ and } dropped") << "use{a}use{b}|;}"
                                              << "ab"
                                              << ";";
    QTest::newRow("empty path") << "use{|;}"
                                << ""
                                << ";";
}

void TestScriptLine::parseDataFileLine()
{
    QFETCH(QString, line);
    QFETCH(QString, path);
    QFETCH(QString, separator);

    const ScriptLine::DataFileLine parsed = ScriptLine::parseDataFileLine(line);
    QCOMPARE(parsed.path, path);
    QCOMPARE(parsed.separator, separator);
}

void TestScriptLine::recordFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("fields");

    // A final separator opens one more field, an empty one, so a record of two values has three
    // fields when each value is followed by a separator.
    QTest::newRow("written by the program") << "a;b;"
                                            << ";" << QStringList{"a", "b", ""};
    QTest::newRow("without final separator") << "a;b"
                                             << ";" << QStringList{"a", "b"};
    QTest::newRow("empty fields") << ";;"
                                  << ";" << QStringList{"", "", ""};
    // An empty record has no fields at all, not one empty field, whatever the separator is.
    QTest::newRow("empty record") << ""
                                  << ";" << QStringList{};
    QTest::newRow("empty separator") << "a;b;"
                                     << "" << QStringList{"a;b;"};
    QTest::newRow("empty record, empty separator") << ""
                                                   << "" << QStringList{};
    QTest::newRow("longer separator") << "a||b||"
                                      << "||" << QStringList{"a", "b", ""};
}

void TestScriptLine::recordFields()
{
    QFETCH(QString, record);
    QFETCH(QString, separator);
    QFETCH(QStringList, fields);

    QCOMPARE(ScriptLine::recordFields(record, separator), fields);
}

// entryCarried says whether the line without a value can be written, valueCarried whether this
// value can then be added. A row that cannot have the first cannot have the second, and the test
// stops there.
void TestScriptLine::writtenFieldLinesReadBack_data()
{
    QTest::addColumn<QString>("formKey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("entryCarried");
    QTest::addColumn<bool>("valueCarried");

    const QString longText(20000, QLatin1Char('x'));
    QTest::newRow("plain") << ""
                           << "text"
                           << "q"
                           << "abc" << true << true;
    QTest::newRow("form by name, ; in the value") << "login"
                                                  << "password"
                                                  << "pw"
                                                  << "x;y" << true << true;
    // The form key is compared trimmed, as the reader trims it, while the blanks in the name and
    // in the value must survive.
    QTest::newRow("blanks around key, name and value") << "  1 "
                                                       << "text"
                                                       << " q "
                                                       << " v " << true << true;
    QTest::newRow("non-ASCII") << "Formular"
                               << "text"
                               << "Straße·名前"
                               << "Grüße 😀" << true << true;
    QTest::newRow("empty name and value") << ""
                                          << "text"
                                          << ""
                                          << "" << true << true;
    QTest::newRow("quotes") << ""
                            << "text"
                            << "say \"hi\""
                            << "\"quoted\"" << true << true;
    QTest::newRow("very long") << ""
                               << "textarea" << longText << longText << true << true;
    // Braces and bars mean something only in data-file lines, so in a field line they are carried
    // as plain text.
    QTest::newRow("braces and bars in the name") << ""
                                                 << "text"
                                                 << "a{b}|c"
                                                 << "{randomnum->10}" << true << true;
    // Written out, this would be "...;=a={0}", and the reader would stop at the second '=' and
    // return "a".
    QTest::newRow("={ in the value") << ""
                                     << "text"
                                     << "q"
                                     << "a={0}" << true << false;
    QTest::newRow("= in the value") << ""
                                    << "text"
                                    << "q"
                                    << "a=b" << true << false;
    // The entry alone is a good field line, but with any value it would not count as a value line
    // because of the "http" in the name. So every value is refused here, even a harmless "x".
    QTest::newRow("http in the name") << ""
                                      << "text"
                                      << "http_referer"
                                      << "x" << true << false;
    QTest::newRow("HTTP in the value") << ""
                                       << "text"
                                       << "q"
                                       << "HTTP" << true << false;
    QTest::newRow("address in the value") << ""
                                          << "text"
                                          << "q"
                                          << "see https://x/" << true << false;
    QTest::newRow("line break in the value") << ""
                                             << "textarea"
                                             << "q"
                                             << "a\nb" << true << false;
    // The extra ';' would shift the pieces, and the element would be read as "a".
    QTest::newRow("; in the name") << ""
                                   << "text"
                                   << "a;b"
                                   << "v" << false << false;
    QTest::newRow("; in the form key") << "f;g"
                                       << "text"
                                       << "q"
                                       << "v" << false << false;
    // The reader would take this '=' as the start of the value, so even the entry without a value
    // would seem to have one.
    QTest::newRow("= in the name") << ""
                                   << "text"
                                   << "a=b"
                                   << "v" << false << false;
    QTest::newRow("= in the form key") << "f=g"
                                       << "text"
                                       << "q"
                                       << "v" << false << false;
    // Unlike "http_referer" above, a full address makes the entry itself an address line, so it
    // cannot be written even without a value.
    QTest::newRow("address in the name") << ""
                                         << "text"
                                         << "http://x/"
                                         << "v" << false << false;
    QTest::newRow("line break in the name") << ""
                                            << "text"
                                            << "a\rb"
                                            << "v" << false << false;
    // The form key comes first in the line, so this one would begin with "use{" and be read as a
    // data-file line.
    QTest::newRow("data-file mark in the key") << "use{x"
                                               << "text"
                                               << "q"
                                               << "v" << false << false;
}

void TestScriptLine::writtenFieldLinesReadBack()
{
    QFETCH(QString, formKey);
    QFETCH(QString, type);
    QFETCH(QString, element);
    QFETCH(QString, value);
    QFETCH(bool, entryCarried);
    QFETCH(bool, valueCarried);

    const std::optional<QString> entry = ScriptLine::fieldEntry(formKey, type, element);
    QCOMPARE(entry.has_value(), entryCarried);
    if (!entryCarried)
        return;
    // The runner's reading: a field line naming the same form, type and element, no value.
    const ScriptLine::FieldLine meant{formKey.trimmed(), type, element};
    QVERIFY(!ScriptLine::isAddressLine(*entry));
    QVERIFY(!ScriptLine::isDataFileLine(*entry));
    QCOMPARE(ScriptLine::splitFieldLine(*entry), meant);
    // An entry must not have a value yet, not even an empty one: withValue() is what adds the '='.
    QCOMPARE(ScriptLine::valueText(*entry), std::nullopt);
    QVERIFY(!ScriptLine::isValueLine(*entry));

    const std::optional<QString> line = ScriptLine::withValue(*entry, value);
    QCOMPARE(line.has_value(), valueCarried);
    // A column reference such as "{7}" has neither '=' nor "http" nor a line break, so only the
    // entry can stand in its way. In the "http_referer" row it is refused along with the plain
    // value; in the "a=b" row it is still written.
    const bool columnCarried = !entry->contains(QLatin1String("http"), Qt::CaseInsensitive);
    const std::optional<QString> column = ScriptLine::withValue(*entry, ScriptLine::columnReference(7));
    QCOMPARE(column.has_value(), columnCarried);
    // Both lines go through the same checks, and one that was refused is skipped. Where only the
    // column line exists, giving it the refused value must again return nothing, which the last
    // comparison covers since line is empty then.
    for (const auto& [written, expected] :
         {std::pair{line, value}, std::pair{column, QStringLiteral("{7}")}}) {
        if (!written)
            continue;
        QVERIFY(!ScriptLine::isAddressLine(*written));
        QCOMPARE(ScriptLine::splitFieldLine(*written), meant);
        QCOMPARE(ScriptLine::valueText(*written), expected);
        QVERIFY(ScriptLine::isValueLine(*written));
        // Giving a line another value replaces the one it has.
        QCOMPARE(ScriptLine::withValue(*written, value), line);
    }
}

void TestScriptLine::writtenLinkLinesReadBack()
{
    for (const int position : {0, 3, 12345}) {
        const QString line = ScriptLine::linkLine(position);
        // A link line has no form key, and its element is the link's position as a decimal number.
        QCOMPARE(ScriptLine::splitFieldLine(line),
                 ScriptLine::FieldLine({"", "href", QString::number(position)}));
        QVERIFY(!ScriptLine::isAddressLine(line));
        QVERIFY(!ScriptLine::isValueLine(line));
    }
}

void TestScriptLine::writtenDataFileLinesReadBack_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("carried");

    QTest::newRow("name only") << "data.txt"
                               << ";" << true;
    QTest::newRow("absolute, blanks, comma") << "/srv/in/people data.csv"
                                             << "," << true;
    QTest::newRow("backslashes") << "C:\\data\\people.csv"
                                 << ";" << true;
    // The ';' in the path is harmless, as the reader cuts at bars and not at semicolons. Without a
    // separator the line must read back with an empty one.
    QTest::newRow("non-ASCII, no separator") << "Daten/Übersicht;名.txt"
                                             << "" << true;
    // The reader would end the path at this bar and take "b.txt" for the separator.
    QTest::newRow("| in the path") << "a|b.txt"
                                   << ";" << false;
    QTest::newRow("} in the path") << "a}b.txt"
                                   << ";" << false;
    // The reader drops the mark wherever it stands, so the path would come back as "x.txt".
    QTest::newRow("use{ in the path") << "use{x.txt"
                                      << ";" << false;
    // Bar and brace are part of the line's own syntax: a bar would read back as an empty
    // separator, and a brace would be dropped.
    QTest::newRow("| as separator") << "a.txt"
                                    << "|" << false;
    QTest::newRow("} as separator") << "a.txt"
                                    << "}" << false;
    QTest::newRow("line break in the path") << "a\r.txt"
                                            << ";" << false;
}

void TestScriptLine::writtenDataFileLinesReadBack()
{
    QFETCH(QString, path);
    QFETCH(QString, separator);
    QFETCH(bool, carried);

    const std::optional<QString> line = ScriptLine::dataFileLine(path, separator);
    QCOMPARE(line.has_value(), carried);
    if (!carried)
        return;
    QVERIFY(ScriptLine::isDataFileLine(*line));
    const ScriptLine::DataFileLine read = ScriptLine::parseDataFileLine(*line);
    QCOMPARE(read.path, path);
    QCOMPARE(read.separator, separator);
}

// The values go in one by one and the record is split again. The number of fields must depend only
// on the number of values, since columns are found by position: n values give n + 1 fields, the
// last one empty.
void TestScriptLine::writtenRecordsKeepTheirWidth_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("fields");

    // The separator is taken out of the value rather than quoted, so "a;b" is stored as "ab".
    // Empty values keep their place, and blanks are kept.
    QTest::newRow("semicolon") << ";" << QStringList{"a;b", "", " c ", "名"}
                               << QStringList{"ab", "", " c ", "名", ""};
    // Line breaks go too, as a record is a single line. The comma rule costs a decimal comma:
    // "1,5" becomes "15". Quotes have no special meaning and stay.
    QTest::newRow("comma, line breaks")
        << "," << QStringList{"x\r\ny", "1,5", "\"q\""} << QStringList{"xy", "15", "\"q\"", ""};
    // Only the whole separator is removed: the single bar in "a|b" stays, while "c||d" becomes
    // "cd".
    QTest::newRow("two-character separator")
        << "||" << QStringList{"a|b", "c||d"} << QStringList{"a|b", "cd", ""};
}

void TestScriptLine::writtenRecordsKeepTheirWidth()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, values);
    QFETCH(QStringList, fields);

    // appendRecordField() extends this text in place and closes each value with the separator, so
    // the calls must come in column order.
    QString record;
    for (const QString& value : values)
        ScriptLine::appendRecordField(record, value, separator);
    QCOMPARE(ScriptLine::recordFields(record, separator), fields);
}

QTEST_APPLESS_MAIN(TestScriptLine)
#include "tst_ScriptLine.moc"
