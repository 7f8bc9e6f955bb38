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

    /// Each change below is written at once. When the file could not be written, the change still
    /// holds in this store (and is written with the next change that succeeds): `written()` says so.
    struct Added
    {
        int slot = 0;
        bool written = true;
    };
    /// Stores the entry (its slot is ignored) in a new slot and returns that slot.
    Added addSchedule(const ScheduleEntry& entry);
    bool removeSchedule(int slot);
    bool clearSchedules();

    Added addHotFolder(const QString& folderPath);
    bool removeHotFolder(int slot);
    bool clearHotFolders();

    bool setIntervalSwitch(bool on);
    bool setHotFolderSwitch(bool on);

    const SettingsStore& settings() const { return m_settings; }

private:
    /// The slots of the section whose "a" key holds text, up to "anzahl", in increasing order.
    QList<int> usedSlots(const QString& section) const;
    int highestSlot(const QString& section) const;

    SettingsStore& m_settings;
};
