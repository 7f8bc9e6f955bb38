#include "scheduling/HotFolderWatcher.h"

#include "execution/DataFileLocation.h"
#include "scheduling/HotFolderListing.h"
#include "scheduling/RunGate.h"

#include <QSet>

#include <algorithm>

namespace {

/// A script that links a data file that is not there has nothing to do: handing it over would only
/// take the browser (the user's page, in the window) to its start page and back at every tick.
bool linksMissingDataFile(const QString& script, const QString& dataFolder)
{
    const QString linked = DataFileLocation::linkedPath(script);
    return !linked.isEmpty() && DataFileLocation::find(linked, script, dataFolder).isEmpty();
}

} // namespace

HotFolderWatcher::HotFolderWatcher(RunGate& gate, const Clock& clock, const QString& dataFolder)
    : m_gate(gate), m_dataFolder(dataFolder), m_stability(clock, QuietTime, dataFolder), m_backOff(clock)
{
}

void HotFolderWatcher::setFolders(const QList<HotFolderEntry>& folders)
{
    m_folders = folders;
}

void HotFolderWatcher::append(const HotFolderEntry& folder)
{
    m_folders.append(folder);
}

void HotFolderWatcher::remove(int slot)
{
    m_folders.removeIf([slot](const HotFolderEntry& folder) { return folder.slot == slot; });
}

void HotFolderWatcher::clear()
{
    m_folders.clear();
}

void HotFolderWatcher::tick()
{
    if (m_stopped || m_gate.isBusy())
        return;
    QSet<QString> seen;
    // A copy: the list may change while a run is in progress. A folder removed meanwhile is left out.
    const QList<HotFolderEntry> folders = m_folders;
    for (const HotFolderEntry& folder : folders) {
        if (!contains(folder.slot))
            continue;
        for (const QString& name : HotFolderListing::scriptFiles(folder.folderPath)) {
            if (m_stopped)
                return;
            const QString script = HotFolderListing::fullPath(folder.folderPath, name);
            seen.insert(script);
            // Looked at also while held back, so that the first tick after the pause can run it.
            const bool ready = m_stability.isReady(script);
            if (!ready || m_backOff.isHeldBack(script) || linksMissingDataFile(script, m_dataFolder))
                continue;
            const ScriptRunner::Outcome outcome = m_gate.run(script, -1, 0, RunStart::HotFolder).outcome;
            // Refused, or stopped by whoever closed the program: the next tick starts over.
            if (outcome == ScriptRunner::Outcome::Busy || outcome == ScriptRunner::Outcome::Stopped)
                return;
            m_backOff.noteRun(script, outcome);
        }
    }
    m_stability.retainOnly(seen);
    m_backOff.retainOnly(seen);
}

void HotFolderWatcher::stop()
{
    m_stopped = true;
}

bool HotFolderWatcher::contains(int slot) const
{
    return std::any_of(m_folders.cbegin(), m_folders.cend(),
                       [slot](const HotFolderEntry& folder) { return folder.slot == slot; });
}
