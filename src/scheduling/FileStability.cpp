#include "scheduling/FileStability.h"

#include "core/Clock.h"
#include "core/OpenForWriting.h"
#include "core/TextFile.h"
#include "execution/records/DataFileLocation.h"

#include <QFileInfo>

FileStability::FileStability(const Clock& clock, std::chrono::milliseconds quiet, QString dataFolder)
    : m_clock(clock), m_quiet(quiet), m_dataFolder(std::move(dataFolder))
{
}

bool FileStability::isReady(const QString& scriptPath)
{
    Seen now;
    now.script = stateOf(scriptPath);
    const QString linked = DataFileLocation::linkedPath(scriptPath);
    if (!linked.isEmpty()) {
        // A data file not there yet counts as missing: its arrival is a change like any other.
        now.dataPath = DataFileLocation::find(linked, scriptPath, m_dataFolder);
        now.data = stateOf(now.dataPath);
    }
    now.since = m_clock.now();

    const auto previous = m_seen.constFind(scriptPath);
    if (previous == m_seen.constEnd() || !previous->sameFiles(now)) {
        m_seen.insert(scriptPath, now);
        return false;
    }
    const qint64 unchangedFor = previous->since.msecsTo(now.since);
    if (unchangedFor < 0) {
        // The clock was set back: start the wait again from now.
        m_seen.insert(scriptPath, now);
        return false;
    }
    if (unchangedFor < m_quiet.count() || now.dataPath.isEmpty())
        return unchangedFor >= m_quiet.count();
    // A writer that pauses keeps the file unchanged for as long as it likes: it is asked whether it is
    // done. A pipe is never ready.
    return TextFile::fileExists(now.dataPath) && !OpenForWriting::byAnyProcess(now.dataPath);
}

void FileStability::retainOnly(const QSet<QString>& scriptPaths)
{
    m_seen.removeIf(
        [&scriptPaths](const QHash<QString, Seen>::iterator it) { return !scriptPaths.contains(it.key()); });
}

FileStability::FileState FileStability::stateOf(const QString& path)
{
    FileState state;
    if (path.isEmpty())
        return state;
    const QFileInfo info(path);
    state.exists = info.exists();
    if (state.exists) {
        state.size = info.size();
        state.modified = info.lastModified();
    }
    return state;
}
