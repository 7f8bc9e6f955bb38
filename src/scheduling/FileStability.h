#pragma once

#include "execution/records/RunEnvironment.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

class Clock;

/// Remembers how each script of the hot folders, and the data file it links to, looked when it was
/// last seen, so that a file another program is still writing is not run (and its data file deleted)
/// before all of it has arrived, nor a data file that a program still holds open for writing, where
/// the system can tell.
class FileStability
{
public:
    /// `quiet`: how long both files must have stayed unchanged, seen at two ticks, to count as complete.
    /// `dataFolder`: where the runs look up a relative data-file path first (RunEnvironment::dataFolder).
    FileStability(const Clock& clock, std::chrono::milliseconds quiet,
                  QString dataFolder = RunEnvironment::CurrentFolder);

    /// Looks at the script and its data file now. True when both have the same size and modification
    /// time (or are missing alike) as when they were first seen so, at least `quiet` ago, and the data
    /// file is a regular file that no program holds open for writing.
    bool isReady(const QString& scriptPath);
    /// Forgets every script but these, so that files long gone do not fill the memory.
    void retainOnly(const QSet<QString>& scriptPaths);

private:
    struct FileState
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileState& other) const
        {
            return exists == other.exists && size == other.size && modified == other.modified;
        }
    };
    struct Seen
    {
        FileState script;
        QString dataPath;
        FileState data;
        QDateTime since; ///< when the files were first seen in this state
        bool sameFiles(const Seen& other) const
        {
            return script == other.script && dataPath == other.dataPath && data == other.data;
        }
    };

    static FileState stateOf(const QString& path);

    const Clock& m_clock;
    std::chrono::milliseconds m_quiet;
    QString m_dataFolder;
    QHash<QString, Seen> m_seen;
};
