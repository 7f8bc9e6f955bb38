#include "core/SettingsStore.h"

#include "core/Conversions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

QString settingsKey(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// The user's own file of the application's settings, where it can be named without opening it (its
// name is QSettings' own rule for the platform); empty elsewhere.
QString userSettingsFile()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillan/Quillan.ini");
#else
    return {};
#endif
}

// Whether the next write, which rewrites the file from what was read, gives back the file as it
// stands: it is text, and every line is blank, a section or a key, each key once. Anything else (a
// comment, a stray line, bytes that are no text) the write would drop, and with it whatever the reader
// skipped around it.
bool readsBackAsItStands(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8); // drops a byte order mark at the start
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    // The writer escapes every other control character below a blank (not DEL, which it writes as it is).
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
               c != QLatin1Char('\r');
    };
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        return false;
    QString section;
    QSet<QString> keys;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed;
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals <= 0 || trimmed.left(equals).trimmed().isEmpty())
            return false;
        const QString key = section + QLatin1Char('\n') + trimmed.left(equals).trimmed();
        if (keys.contains(key))
            return false;
        keys.insert(key);
    }
    return true;
}

// A copy made earlier of the file as it is found now; empty when there is none.
QString earlierCopy(const QString& path, const QByteArray& found)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QStringList copies =
        folder.entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    for (const QString& name : copies) {
        QFile copy(folder.filePath(name));
        if (copy.size() == found.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == found)
            return copy.fileName();
    }
    return {};
}

} // namespace

QString SettingsStore::userFileName()
{
    const QString own = userSettingsFile();
    if (!own.isEmpty())
        return own;
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillan"),
                     QStringLiteral("Quillan"))
        .fileName();
}

SettingsStore::SettingsStore()
{
    if (!usable(userSettingsFile()))
        return;
    m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Quillan"), QStringLiteral("Quillan"));
    checkReadable();
}

SettingsStore::SettingsStore(const QString& fileName)
{
    if (!usable(fileName))
        return;
    m_settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    checkReadable();
}

bool SettingsStore::usable(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return true;
    QString why;
    if (!info.isFile())
        why = QStringLiteral("it is not a regular file");
    else if (info.size() > SizeLimit)
        why = QStringLiteral("it is larger than %1 MB").arg(SizeLimit >> 20);
    else
        return true;
    m_unusedFile = info.absoluteFilePath();
    m_damageNote = QStringLiteral("The settings file %1 cannot be used: %2. It was left as it is; schedules, "
                                  "hot folders and settings are missing, and changes hold only until Quillan "
                                  "ends.")
                       .arg(m_unusedFile, why);
    return false;
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::checkReadable()
{
    m_settings->sync();
    const QString path = m_settings->fileName();
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray found = opened ? file.readAll() : QByteArray();
    if (m_settings->status() == QSettings::NoError && (!opened || readsBackAsItStands(found)))
        return;
    // A file that stays as it is (quillan-run writes nothing) is copied once, not at every start.
    QString copy = opened ? earlierCopy(path, found) : QString();
    if (copy.isEmpty()) {
        // A name no earlier copy has, so that a second damage does not overwrite the first copy.
        copy = path + QStringLiteral(".damaged-") +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (!QFile::copy(path, copy))
            copy.clear();
    }
    if (!copy.isEmpty()) {
        m_damageNote = QStringLiteral("The settings file %1 could not be read whole; it was copied to %2 "
                                      "before anything was written to it. Schedules or hot folders may be "
                                      "missing: compare the two.")
                           .arg(path, copy);
    } else {
        m_damageNote = QStringLiteral("The settings file %1 could not be read whole, and no copy of it could "
                                      "be made. Schedules or hot folders may be missing.")
                           .arg(path);
    }
}

bool SettingsStore::synced()
{
    // Written the moment the user changes something, so a crash or a kill loses nothing; and told when
    // that failed, so that nobody takes a change for stored that is not.
    // A format error stays set once the file was found damaged; it was copied aside then, and writes
    // go through.
    if (!m_settings)
        return false;
    m_settings->sync();
    return m_settings->status() != QSettings::AccessError;
}

QString SettingsStore::value(const QString& section, const QString& key) const
{
    if (!m_settings)
        return m_memory.value(settingsKey(section, key));
    // Picks up what another process (or a hand edit) wrote since the last look.
    m_settings->sync();
    const QVariant stored = m_settings->value(settingsKey(section, key));
    // A hand-edited value with commas in it, not quoted, reads as a list: it is still the text written.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

bool SettingsStore::setValue(const QString& section, const QString& key, const QString& value)
{
    if (!m_settings) {
        m_memory.insert(settingsKey(section, key), value);
        return false;
    }
    m_settings->setValue(settingsKey(section, key), value);
    return synced();
}

bool SettingsStore::removeSection(const QString& section)
{
    if (!m_settings) {
        m_memory.removeIf([&section](const auto& stored) { return stored.key().startsWith(section + '/'); });
        return false;
    }
    m_settings->remove(section);
    return synced();
}

QStringList SettingsStore::keys(const QString& section) const
{
    if (!m_settings) {
        QStringList keys;
        for (auto stored = m_memory.cbegin(); stored != m_memory.cend(); ++stored) {
            if (stored.key().startsWith(section + '/'))
                keys.append(stored.key().mid(section.size() + 1));
        }
        return keys;
    }
    m_settings->sync();
    m_settings->beginGroup(section);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

QString SettingsStore::fileName() const
{
    if (!m_settings)
        return m_unusedFile;
    return m_settings->fileName();
}

QString SettingsStore::value(const SettingKey& key) const
{
    const QString text = value(key.section, key.name);
    return text.isEmpty() ? QString(key.defaultText) : text;
}

bool SettingsStore::setValue(const SettingKey& key, const QString& value)
{
    return setValue(key.section, key.name, value);
}

bool SettingsStore::isOn(const SettingKey& key) const
{
    return toWholeNumber(value(key)) == 1;
}

bool SettingsStore::setOn(const SettingKey& key, bool on)
{
    return setValue(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

int SettingsStore::wholeNumber(const SettingKey& key) const
{
    const auto number = toWholeNumber(value(key));
    const double held = std::clamp(double(number.value_or(toWholeNumber(key.defaultText).value_or(0))),
                                   key.minimum, key.maximum);
    return int(std::lround(held));
}

QString SettingsStore::writeFailureNote() const
{
    return QStringLiteral("The settings file %1 could not be written: the change holds only until Quillan "
                          "ends.")
        .arg(fileName());
}
