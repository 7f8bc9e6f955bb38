// Which request a navigation that the engine reports belongs to: the pure matching, as tables.

#include "execution/page/AskedNavigations.h"

#include <QTest>

using Type = AskedNavigations::Type;

class TestAskedNavigations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void navigationsFindTheirRequests_data();
    void navigationsFindTheirRequests();
};

void TestAskedNavigations::navigationsFindTheirRequests_data()
{
    // Steps, one word each: "A<path>" asks for an address, "S" sends a form, "C<ms>" clicks a link at
    // that time; "T<path>", "F", "L<ms>" and "R" report a typed, form, link or reload navigation.
    // `counts`: what each report gives, in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<quint64>>("counts");

    QTest::newRow("an address, reported after the next was asked for")
        << QStringList{"A/a", "A/b", "T/a", "T/b"} << QList<quint64>{1, 2};
    QTest::newRow("the engine adds the slash") << QStringList{"A", "T/"} << QList<quint64>{1};
    QTest::newRow("an address written otherwise: the latest still waiting")
        << QStringList{"A/a", "T/other"} << QList<quint64>{1};
    QTest::newRow("an address nobody asked for is new")
        << QStringList{"A/a", "T/a", "T/a"} << QList<quint64>{1, 2};
    QTest::newRow("a form sent") << QStringList{"A/a", "S", "F"} << QList<quint64>{2};
    // A link clicked before a form was sent, reported after it: the link's, not the form's.
    QTest::newRow("a click reported late") << QStringList{"C0", "S", "L300", "F"} << QList<quint64>{1, 2};
    // Long after a click, a moving page is the script of the form sent last.
    QTest::newRow("a page script after a form") << QStringList{"C0", "S", "L5000"} << QList<quint64>{2};
    QTest::newRow("a click once only") << QStringList{"C0", "L10", "L20"} << QList<quint64>{1, 2};
    QTest::newRow("a reload is nobody's") << QStringList{"S", "R"} << QList<quint64>{2};
}

void TestAskedNavigations::navigationsFindTheirRequests()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<quint64>, counts);

    AskedNavigations navigations;
    QList<quint64> reported;
    const QString base = QStringLiteral("http://127.0.0.1:8080");
    for (const QString& step : steps) {
        const QString rest = step.mid(1);
        switch (step.at(0).toLatin1()) {
        case 'A':
            navigations.askAddress(QUrl(base + rest));
            break;
        case 'S':
            navigations.askSubmit();
            break;
        case 'C':
            navigations.askClick(rest.toLongLong());
            break;
        case 'T':
            reported.append(navigations.begun(Type::TypedNavigation, QUrl(base + rest), 0));
            break;
        case 'F':
            reported.append(navigations.begun(Type::FormSubmittedNavigation, QUrl(base + "/sent"), 0));
            break;
        case 'L':
            reported.append(
                navigations.begun(Type::LinkClickedNavigation, QUrl(base + "/next"), rest.toLongLong()));
            break;
        case 'R':
            reported.append(navigations.begun(Type::ReloadNavigation, QUrl(base), 0));
            break;
        }
    }
    QCOMPARE(reported, counts);
}

QTEST_GUILESS_MAIN(TestAskedNavigations)
#include "tst_AskedNavigations.moc"
