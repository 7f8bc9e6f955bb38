#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

/// Runs a script of the test's own in the page (by default its main world, where the page's scripts
/// live) and returns its value; an invalid value when the page gave none within 10 s.
inline QVariant evaluateInPage(QWebEnginePage& page, const QString& script,
                               quint32 world = QWebEngineScript::MainWorld)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, world, [result](const QVariant& value) { *result = value; });
    return QTest::qWaitFor([result] { return result->has_value(); }, 10000) ? **result : QVariant();
}
