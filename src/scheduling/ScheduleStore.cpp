#include "scheduling/ScheduleStore.h"

#include "execution/Conversions.h"
#include "execution/SettingsStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString ListSection = QStringLiteral("list");
const QString HotListSection = QStringLiteral("hotlist");
const QString SaveSection = QStringLiteral("save");
const QString CountKey = QStringLiteral("anzahl");
const QString IntervalSwitchKey = QStringLiteral("time");
const QString HotFolderSwitchKey = QStringLiteral("hot");

QString slotKey(int slot, char letter)
{
    return QString::number(slot) + QLatin1Char(letter);
}

bool isOn(const QString& value)
{
    return toWholeNumber(value) == 1;
}

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ScheduleStore::ScheduleStore(SettingsStore& settings) : m_settings(settings) {}

ScheduleStore::Switches ScheduleStore::loadSwitches() const
{
    Switches switches;
    switches.hotFolders = isOn(m_settings.value(SaveSection, HotFolderSwitchKey));
    switches.intervals = isOn(m_settings.value(SaveSection, IntervalSwitchKey));
    return switches;
}

QList<ScheduleEntry> ScheduleStore::loadSchedules() const
{
    QList<ScheduleEntry> entries;
    for (const int slot : usedSlots(ListSection)) {
        ScheduleEntry entry;
        entry.slot = slot;
        entry.scriptPath = m_settings.value(ListSection, slotKey(slot, 'a'));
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

int ScheduleStore::addSchedule(const ScheduleEntry& entry)
{
    const int slot = highestSlot(ListSection) + 1;
    m_settings.setValue(ListSection, slotKey(slot, 'a'), entry.scriptPath);
    m_settings.setValue(ListSection, slotKey(slot, 'b'), entry.interval);
    m_settings.setValue(ListSection, slotKey(slot, 'c'), entry.day);
    m_settings.setValue(ListSection, slotKey(slot, 'd'), entry.dataRecords);
    // Last, so that an entry whose keys were not all written is never counted.
    m_settings.setValue(ListSection, CountKey, QString::number(slot));
    return slot;
}

void ScheduleStore::removeSchedule(int slot)
{
    for (const char letter : {'a', 'b', 'c', 'd'})
        m_settings.setValue(ListSection, slotKey(slot, letter), QString());
}

void ScheduleStore::clearSchedules()
{
    m_settings.removeSection(ListSection);
}

int ScheduleStore::addHotFolder(const QString& folderPath)
{
    const int slot = highestSlot(HotListSection) + 1;
    m_settings.setValue(HotListSection, slotKey(slot, 'a'), folderPath);
    m_settings.setValue(HotListSection, CountKey, QString::number(slot));
    return slot;
}

void ScheduleStore::removeHotFolder(int slot)
{
    m_settings.setValue(HotListSection, slotKey(slot, 'a'), QString());
}

void ScheduleStore::clearHotFolders()
{
    m_settings.removeSection(HotListSection);
}

void ScheduleStore::setIntervalSwitch(bool on)
{
    m_settings.setValue(SaveSection, IntervalSwitchKey, switchText(on));
}

void ScheduleStore::setHotFolderSwitch(bool on)
{
    m_settings.setValue(SaveSection, HotFolderSwitchKey, switchText(on));
}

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
        const int slot = match.hasMatch() ? match.captured(1).toInt(&isNumber) : 0;
        if (isNumber && slot <= highest && !m_settings.value(section, key).isEmpty())
            used.append(slot);
    }
    std::sort(used.begin(), used.end());
    return used;
}

int ScheduleStore::highestSlot(const QString& section) const
{
    // Missing, empty, no number or below zero: no slot handed out yet.
    const int highest = toWholeNumber(m_settings.value(section, CountKey)).value_or(0);
    return std::clamp(highest, 0, std::numeric_limits<int>::max() - 1);
}
