/*
 * Checks, row by row, how text is read as a whole number, as a truth value and as the key of a
 * form. Qt Test pairs each test with the function of the same name ending in "_data" and runs the
 * test once per row. The rows share no state, so their order does not matter.
 */
#include "core/Conversions.h"
#include "execution/page/FormKey.h"

#include <QTest>

class TestConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumber_data();
    void wholeNumber();
    void truthValue_data();
    void truthValue();
    void formKey_data();
    void formKey();
};

void TestConversions::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("number");

    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("blanks around") << " 7 " << true << 7;
    QTest::newRow("negative") << "-3" << true << -3;
    // 2.5 lies midway between 2 and 3 and goes to the even 2; rounding halves away from zero would
    // give 3.
    QTest::newRow("half to even, down") << "2.5" << true << 2;
    QTest::newRow("half to even, up") << "3.5" << true << 4;
    QTest::newRow("negative half") << "-1.5" << true << -2;
    QTest::newRow("fraction rounds") << "1.6" << true << 2;
    QTest::newRow("exponent") << "1e3" << true << 1000;
    // Where "readable" is false, the number only fills the column and is not compared.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("word") << "abc" << false << 0;
    QTest::newRow("number then word") << "1a" << false << 0;
    QTest::newRow("decimal comma") << "1,5" << false << 0;
    // One above the largest 32-bit value: the result must be empty, neither wrapped nor clamped.
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // apply only after that literal was typed.
    QTest::newRow("lowest 32-bit") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("infinity") << "inf" << false << 0;
}

void TestConversions::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(int, number);

    const std::optional<int> result = toWholeNumber(text);
    QCOMPARE(result.has_value(), readable);
    // Dereferencing an empty optional is undefined, so the value is read only where one is
    // expected; the comparison above has already ended the test on a mismatch.
    if (readable)
        QCOMPARE(*result, number);
}

void TestConversions::truthValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("truth");

    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("TRUE") << "TRUE" << true << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("zero") << "0" << true << false;
    QTest::newRow("one") << "1" << true << true;
    QTest::newRow("minus one") << "-1" << true << true;
    // Zero is judged by value, not by spelling: "0.0" is false just as "0" is.
    QTest::newRow("zero with fraction") << "0.0" << true << false;
    QTest::newRow("yes is no truth value") << "yes" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestConversions::truthValue()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(bool, truth);

    const std::optional<bool> result = toTruthValue(text);
    QCOMPARE(result.has_value(), readable);
    if (readable)
        QCOMPARE(*result, truth);
}

void TestConversions::formKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FormKey>("key");

    QTest::newRow("empty is the first form") << "" << FormKey::atPosition(0);
    QTest::newRow("blanks only") << "   " << FormKey::atPosition(0);
    QTest::newRow("position") << "2" << FormKey::atPosition(2);
    QTest::newRow("position with blanks") << " 2 " << FormKey::atPosition(2);
    QTest::newRow("position rounded half to even") << "2.5" << FormKey::atPosition(2);
    QTest::newRow("name") << "login" << FormKey::named("login");
    QTest::newRow("name with blanks") << "  login " << FormKey::named("login");
    // Only the spaces around a name are dropped, so this key differs from the one for "login".
    QTest::newRow("tab belongs to the name") << "\tlogin" << FormKey::named("\tlogin");
    // Digits beyond the 32-bit range still give a key, by name instead of by position.
    QTest::newRow("number too large is a name") << "99999999999" << FormKey::named("99999999999");
}

void TestConversions::formKey()
{
    QFETCH(QString, text);
    QFETCH(FormKey, key);

    QCOMPARE(FormKey::fromText(text), key);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_Conversions.moc"
