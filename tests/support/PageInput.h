#pragma once

#include "support/PageEvaluation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QTest>
#include <QWidget>

/// A person's input to a page shown in a view: keys and clicks sent to the widget that takes them (the
/// view's focus proxy), where the page shows what they aim at.
namespace PageInput {

/// A text as a script's string literal.
inline QString literal(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

/// Where the page shows the first element that `selector` finds, in the view's coordinates; a null point
/// when it shows none.
inline QPoint centreOf(QWebEnginePage& page, const QString& selector)
{
    const QVariantList centre =
        evaluateInPage(
            page, QStringLiteral("(function(){var e=document.querySelector(%1);if(!e)return null;"
                                 "var r=e.getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()")
                      .arg(literal(selector)))
            .toList();
    return centre.size() == 2 ? QPoint(int(centre.at(0).toDouble()), int(centre.at(1).toDouble())) : QPoint();
}

/// True once the document shown takes input. The engine drops what comes before a new document can
/// take it (as it would a person's click on a page still being drawn); the mouse is moved over the page,
/// in a world of the test's own, until the page has seen it.
inline bool awaitInput(QWebEnginePage& page, QWidget* input)
{
    const quint32 world = QWebEngineScript::ApplicationWorld;
    evaluateInPage(page,
                   QStringLiteral("window.testSawInput = false; document.addEventListener('mousemove',"
                                  "function (e) { if (e.isTrusted) window.testSawInput = true; }, true);"),
                   world);
    // Never where the mouse was last: a move to the same place is no event.
    static int moves = 0;
    const auto seen = [&] {
        return evaluateInPage(page, QStringLiteral("window.testSawInput === true"), world).toBool();
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::mouseMove(input, QPoint(1 + ++moves % 2, 1));
        if (QTest::qWaitFor(seen, 200))
            return true;
    }
    return false;
}

/// Clicks the element that `selector` finds, once the page shows it and takes input.
inline bool click(QWebEnginePage& page, QWidget* input, const QString& selector)
{
    if (!QTest::qWaitFor([&] { return !centreOf(page, selector).isNull(); }, 10000) ||
        !awaitInput(page, input))
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, centreOf(page, selector));
    return true;
}

} // namespace PageInput
