#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

/// Runs a script of the test's own in the page (its main world, where the page's scripts live) and
/// returns its value; an invalid value when the page gave none within 10 s.
inline QVariant evaluateInPage(QWebEnginePage& page, const QString& script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant& value) { *result = value; });
    return QTest::qWaitFor([result] { return result->has_value(); }, 10000) ? **result : QVariant();
}
