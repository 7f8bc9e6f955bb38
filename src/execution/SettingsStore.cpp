#include "execution/SettingsStore.h"

#include <QSettings>

namespace {
QString settingsKey(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Quillan"), QStringLiteral("Quillan")))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::value(const QString& section, const QString& key) const
{
    // Picks up what another process (or a hand edit) wrote since the last look.
    m_settings->sync();
    const QVariant stored = m_settings->value(settingsKey(section, key));
    // A hand-edited value with commas in it, not quoted, reads as a list: it is still the text written.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

void SettingsStore::setValue(const QString& section, const QString& key, const QString& value)
{
    m_settings->setValue(settingsKey(section, key), value);
    // Written the moment the user changes something, so a crash or a kill loses nothing.
    m_settings->sync();
}

void SettingsStore::removeSection(const QString& section)
{
    m_settings->remove(section);
    m_settings->sync();
}

QStringList SettingsStore::keys(const QString& section) const
{
    m_settings->sync();
    m_settings->beginGroup(section);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}
