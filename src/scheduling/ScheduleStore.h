#pragma once

#include "scheduling/HotFolderEntry.h"
#include "scheduling/ScheduleEntry.h"

#include <QList>
#include <QString>

class SettingsStore;

/// The interval schedules, the hot folders and their two switches in the settings store: section
/// "list" (keys "anzahl" and, per slot n, "na" to "nd"), section "hotlist" ("anzahl" and "na") and
/// the switches "save"/"time" and "save"/"hot".
///
/// A new entry takes the slot after "anzahl". Removing an entry leaves its keys with empty text and
/// never renumbers; only clearing, which deletes the section, starts the numbering at 1 again.
/// A store edited by hand loads what can be read and passes over the rest.
class ScheduleStore
{
public:
    explicit ScheduleStore(SettingsStore& settings);

    struct Switches
    {
        bool hotFolders = false;
        bool intervals = false;
    };
    /// A switch is on only when its value reads as the whole number 1.
    Switches loadSwitches() const;
    /// In slot order; a slot whose "a" key is missing or empty is no entry.
    QList<ScheduleEntry> loadSchedules() const;
    QList<HotFolderEntry> loadHotFolders() const;

    /// Stores the entry (its slot is ignored) in a new slot and returns that slot.
    int addSchedule(const ScheduleEntry& entry);
    void removeSchedule(int slot);
    void clearSchedules();

    int addHotFolder(const QString& folderPath);
    void removeHotFolder(int slot);
    void clearHotFolders();

    void setIntervalSwitch(bool on);
    void setHotFolderSwitch(bool on);

private:
    /// The slots of the section whose "a" key holds text, up to "anzahl", in increasing order.
    QList<int> usedSlots(const QString& section) const;
    int highestSlot(const QString& section) const;

    SettingsStore& m_settings;
};
