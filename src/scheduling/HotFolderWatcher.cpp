#include "scheduling/HotFolderWatcher.h"

#include "execution/records/DataFileLocation.h"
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

HotFolderWatcher::HotFolderWatcher(RunGate& gate, const Clock& clock, const QString& dataFolder,
                                   QObject* parent)
    : QObject(parent), m_gate(gate), m_dataFolder(dataFolder), m_stability(clock, QuietTime, dataFolder),
      m_backOff(clock)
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
    if (m_stopped || m_sweep || m_gate.isBusy())
        return;
    m_sweep.emplace();
    m_sweep->folders = m_folders;
    sweepOn();
}

void HotFolderWatcher::sweepOn()
{
    Sweep& sweep = *m_sweep;
    for (;;) {
        if (m_stopped) {
            m_sweep.reset();
            return;
        }
        if (sweep.name >= sweep.names.size()) {
            if (++sweep.folder >= sweep.folders.size())
                break;
            const HotFolderEntry& folder = sweep.folders.at(sweep.folder);
            // A folder removed meanwhile is left out.
            sweep.names =
                contains(folder.slot) ? HotFolderListing::scriptFiles(folder.folderPath) : QStringList();
            sweep.name = 0;
            continue;
        }
        const QString script = HotFolderListing::fullPath(sweep.folders.at(sweep.folder).folderPath,
                                                          sweep.names.at(sweep.name++));
        sweep.seen.insert(script);
        // Looked at also while held back, so that the first tick after the pause can run it.
        const bool ready = m_stability.isReady(script);
        if (!ready || m_backOff.isHeldBack(script) || linksMissingDataFile(script, m_dataFolder))
            continue;
        sweep.running = script;
        // Refused: the next tick starts over.
        // Its records go through once each, and its data file is deleted with what is left of it.
        const RunRequest request{script, RecordChoice::eachRecord(), true, RunStart::HotFolder};
        if (!m_gate.start(request, this, [this](const RunResult& result) { runEnded(result); }))
            m_sweep.reset();
        return;
    }
    m_stability.retainOnly(sweep.seen);
    m_backOff.retainOnly(sweep.seen);
    m_sweep.reset();
}

void HotFolderWatcher::runEnded(const RunResult& result)
{
    // Stopped by whoever closed the program: the next tick starts over.
    if (result.outcome == RunOutcome::Stopped) {
        m_sweep.reset();
        return;
    }
    m_backOff.noteRun(m_sweep->running, result.outcome);
    sweepOn();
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
