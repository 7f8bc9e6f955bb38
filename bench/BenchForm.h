#pragma once

// The form that the throughput benchmark sends over and over, and the records it is filled with.
// The engine floor and the benchmark that checks what arrived both take the records from here, so
// they fill in exactly the same values.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace BenchForm {

inline QByteArray formPage()
{
    return QByteArrayLiteral("<!DOCTYPE html><html><head><title>Form</title></head><body>\n"
                             "<form method=\"post\" action=\"/sent\">\n"
                             "<input type=\"text\" name=\"a\">\n"
                             "<input type=\"text\" name=\"b\">\n"
                             "<input type=\"text\" name=\"c\">\n"
                             "<select name=\"s\"><option value=\"o1\">One</option>"
                             "<option value=\"o2\">Two</option><option value=\"o3\">Three</option></select>\n"
                             "<input type=\"checkbox\" name=\"k\" value=\"on\">\n"
                             "<input type=\"submit\" name=\"x\" value=\"Send\">\n"
                             "</form></body></html>\n");
}

inline QByteArray sentPage()
{
    return QByteArrayLiteral(
        "<!DOCTYPE html><html><head><title>Sent</title></head><body>Received</body></html>\n");
}

struct Record
{
    QString a;
    QString b;
    QString c;
    /// Text of the option to choose.
    QString option;
    /// Value that the chosen option sends.
    QString optionValue;
};

/// Record `index` (from 0): distinct values, one with a blank and one beyond ASCII, so that a record
/// sent twice, out of order or garbled shows up.
inline Record record(int index)
{
    static const char* const texts[] = {"One", "Two", "Three"};
    const int option = index % 3;
    return {QStringLiteral("a%1").arg(index + 1), QStringLiteral("b %1").arg(index + 1),
            QStringLiteral("c\u00fc%1").arg(index + 1), QString::fromLatin1(texts[option]),
            QStringLiteral("o%1").arg(option + 1)};
}

/// The fields that record `index` must arrive with, in the form's order.
inline QList<QPair<QString, QString>> expectedFields(int index)
{
    const Record r = record(index);
    return {{QStringLiteral("a"), r.a},
            {QStringLiteral("b"), r.b},
            {QStringLiteral("c"), r.c},
            {QStringLiteral("s"), r.optionValue},
            {QStringLiteral("k"), QStringLiteral("on")},
            {QStringLiteral("x"), QStringLiteral("Send")}};
}

} // namespace BenchForm
