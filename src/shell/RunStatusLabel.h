#pragma once

#include <QObject>
#include <QString>

class Browser;
class QLabel;
class ScriptRunner;

/// The window's status label: the page's status text as the browser gives it, and, while a run goes,
/// before it that Esc stops the run, so that a person who sees the page move by itself learns how to
/// end it.
class RunStatusLabel : public QObject
{
    Q_OBJECT
public:
    /// What the label says first while a run goes.
    static QString stopHint();

    /// Makes `label` show so; the label owns what it installs.
    static void install(QLabel* label, Browser& browser, ScriptRunner& runner);

private:
    explicit RunStatusLabel(QLabel* label);
    void show();

    QLabel* m_label;
    QString m_status; ///< the page's, unchanged
    bool m_running = false;
};
