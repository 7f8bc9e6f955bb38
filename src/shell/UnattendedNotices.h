#pragma once

#include "execution/run/RunResult.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct PassReport;
class TrayIcon;

/// What the window tells about the runs that nobody started by hand (an interval schedule, a hot
/// folder): a notification of the tray icon, which goes away by itself, in place of message boxes that
/// would wait for a click while nobody is there. It names the script and says what went wrong with the
/// run as a whole, or how many records did not go through.
///
/// The same problem of the same script is told once, until the script or its data file changes: a hot
/// folder that runs a broken script every ten seconds does not say so every ten seconds. A run without
/// a problem ends that silence.
class UnattendedNotices
{
public:
    explicit UnattendedNotices(TrayIcon& tray);

    /// A run of the script begins: what the script and its data file are like now is noted, and what
    /// the run would have shown in boxes is collected from here on.
    void runStarts(const QString& scriptPath);
    /// A text that the run would have shown in a box.
    void collect(const QString& text);
    /// A pass has ended: the first that failed gives its reason, the site's own words where it refused.
    void passEnded(const PassReport& report);
    /// The run has ended: tells what went wrong, unless it was told already for these files.
    void runEnded(const RunResult& result);

private:
    struct Told
    {
        QByteArray files;
        QString problem;
    };
    /// The script's and its data file's size and time of change, as one value to compare.
    static QByteArray filesState(const QString& scriptPath);

    TrayIcon& m_tray;
    QString m_script;
    QByteArray m_files;
    QStringList m_problems;
    QString m_firstReason;       ///< of the run's first failed pass
    QHash<QString, Told> m_told; ///< by script path
};
