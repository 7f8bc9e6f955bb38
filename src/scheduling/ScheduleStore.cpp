/*
 * Keeps the interval schedules and hot folders as numbered slots of text keys in the settings
 * store, with one count key per list. Nothing is cached here: loading scans a section's keys,
 * keeps the slots whose "a" key holds text and reads their fields. Adding writes the fields under
 * the number after the count and then raises the count. Removing only blanks texts, which makes
 * the scan pass over the slot while the count stays as it was.
 */
#include "scheduling/ScheduleStore.h"

#include "core/Conversions.h"
#include "core/SettingsStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString ListSection = SettingKeys::ScheduleCount.section;
const QString HotListSection = SettingKeys::HotFolderCount.section;

// Slot 12 with letter 'c' gives the key "12c"; usedSlots() takes the "a" keys of this form apart
// again.
QString slotKey(int slot, char letter)
{
    return QString::number(slot) + QLatin1Char(letter);
}

// A section other than ListSection gets the hot-folder count, so a third list would need its own
// case here.
const SettingKey& countKey(const QString& section)
{
    return section == ListSection ? SettingKeys::ScheduleCount : SettingKeys::HotFolderCount;
}

} // namespace

ScheduleStore::ScheduleStore(SettingsStore& settings) : m_settings(settings) {}

ScheduleStore::Switches ScheduleStore::loadSwitches() const
{
    Switches switches;
    switches.hotFolders = m_settings.isOn(SettingKeys::HotFoldersActive);
    switches.intervals = m_settings.isOn(SettingKeys::IntervalsActive);
    return switches;
}

QList<ScheduleEntry> ScheduleStore::loadSchedules() const
{
    QList<ScheduleEntry> entries;
    for (const int slot : usedSlots(ListSection)) {
        ScheduleEntry entry;
        entry.slot = slot;
        entry.scriptPath = m_settings.value(ListSection, slotKey(slot, 'a'));
        // usedSlots() has checked only the "a" text; this one and the two below may be empty.
        entry.interval = m_settings.value(ListSection, slotKey(slot, 'b'));
        entry.day = m_settings.value(ListSection, slotKey(slot, 'c'));
        entry.dataRecords = m_settings.value(ListSection, slotKey(slot, 'd'));
        entries.append(entry);
    }
    return entries;
}

QList<HotFolderEntry> ScheduleStore::loadHotFolders() const
{
    QList<HotFolderEntry> entries;
    for (const int slot : usedSlots(HotListSection))
        entries.append({slot, m_settings.value(HotListSection, slotKey(slot, 'a'))});
    return entries;
}

ScheduleStore::Added ScheduleStore::addSchedule(const ScheduleEntry& entry)
{
    // With a count of 3 the entry goes to slot 4, even if slot 2 was blanked before. `written`
    // starts out true, and &= does not short-circuit, so the remaining keys are still set after
    // one write fails.
    Added added{highestSlot(ListSection) + 1};
    const int slot = added.slot;
    added.written &= m_settings.setValue(ListSection, slotKey(slot, 'a'), entry.scriptPath);
    added.written &= m_settings.setValue(ListSection, slotKey(slot, 'b'), entry.interval);
    added.written &= m_settings.setValue(ListSection, slotKey(slot, 'c'), entry.day);
    added.written &= m_settings.setValue(ListSection, slotKey(slot, 'd'), entry.dataRecords);
    // Last, so that an entry whose keys were not all written is never counted.
    added.written &= m_settings.setValue(SettingKeys::ScheduleCount, QString::number(slot));
    return added;
}

// The letters must cover those addSchedule() writes; the blank "a" is what hides the slot from
// loading.
bool ScheduleStore::removeSchedule(int slot)
{
    bool written = true;
    for (const char letter : {'a', 'b', 'c', 'd'})
        written &= m_settings.setValue(ListSection, slotKey(slot, letter), QString());
    return written;
}

bool ScheduleStore::clearSchedules()
{
    // The count key lies in this section too and goes with the entries.
    return m_settings.removeSection(ListSection);
}

ScheduleStore::Added ScheduleStore::addHotFolder(const QString& folderPath)
{
    Added added{highestSlot(HotListSection) + 1};
    added.written &= m_settings.setValue(HotListSection, slotKey(added.slot, 'a'), folderPath);
    added.written &= m_settings.setValue(SettingKeys::HotFolderCount, QString::number(added.slot));
    return added;
}

bool ScheduleStore::removeHotFolder(int slot)
{
    return m_settings.setValue(HotListSection, slotKey(slot, 'a'), QString());
}

bool ScheduleStore::clearHotFolders()
{
    return m_settings.removeSection(HotListSection);
}

bool ScheduleStore::setIntervalSwitch(bool on)
{
    return m_settings.setOn(SettingKeys::IntervalsActive, on);
}

bool ScheduleStore::setHotFolderSwitch(bool on)
{
    return m_settings.setOn(SettingKeys::HotFoldersActive, on);
}

// The pattern refuses a leading zero, so "01a" cannot bring in slot 1 a second time, and it passes
// over "anzahl" and the keys with other letters.
QList<int> ScheduleStore::usedSlots(const QString& section) const
{
    // The keys present rather than every number up to "anzahl": a hand-edited count of a billion must
    // not keep the program reading for hours.
    static const QRegularExpression slotKeyPattern(QStringLiteral("^([1-9][0-9]*)a$"));
    const int highest = highestSlot(section);
    QList<int> used;
    for (const QString& key : m_settings.keys(section)) {
        const QRegularExpressionMatch match = slotKeyPattern.match(key);
        bool isNumber = false;
        // toInt() reports failure for digits beyond the range of int, as in "99999999999a", and
        // such a key is dropped.
        const int slot = match.hasMatch() ? match.captured(1).toInt(&isNumber) : 0;
        if (isNumber && slot <= highest && !m_settings.value(section, key).isEmpty())
            used.append(slot);
    }
    // Sorted as numbers, so slot 2 comes before slot 10 whatever order the keys arrive in.
    std::sort(used.begin(), used.end());
    return used;
}

// The highest number handed out, not the number of entries: blanked slots still count.
int ScheduleStore::highestSlot(const QString& section) const
{
    // Missing, empty, no number or below zero: no slot handed out yet.
    return m_settings.wholeNumber(countKey(section));
}
