#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

/// Runs a program as a child process, handling events meanwhile (so a server in this process keeps
/// answering it), and notes when each line of its standard output arrived. The clock starts just
/// before the process is started and can be read from outside, to time other events of the same run
/// (a request reaching the server) on the same scale.
class ChildRun : public QObject
{
    Q_OBJECT
public:
    struct Line
    {
        /// Milliseconds since the start.
        double ms;
        QString text;
    };

    explicit ChildRun(QObject* parent = nullptr);

    /// Runs `program` to its end or for at most `limitMs` (then kills it); false when it could not be
    /// started, crashed, or was killed.
    bool run(const QString& program, const QStringList& arguments, const QString& workingFolder, int limitMs);

    /// Milliseconds since the start of the current or last run.
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    const QList<Line>& lines() const { return m_lines; }
    /// Time of the first line that begins with `prefix`; negative when none did.
    double firstLineMs(const QString& prefix) const;
    const QByteArray& standardError() const { return m_standardError; }
    int exitCode() const { return m_exitCode; }
    double finishedMs() const { return m_finishedMs; }
    /// Why the run failed, for a message; empty when it did not.
    const QString& failure() const { return m_failure; }
    /// Process id of the running child; 0 before it started.
    qint64 processId() const { return m_processId; }

Q_SIGNALS:
    /// A line of standard output arrived (its time is in lines().last()).
    void lineRead(const QString& text);

private:
    QElapsedTimer m_clock;
    QList<Line> m_lines;
    QByteArray m_standardError;
    int m_exitCode = -1;
    double m_finishedMs = -1;
    QString m_failure;
    qint64 m_processId = 0;
};
