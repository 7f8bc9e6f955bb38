#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

/// The per-user store of text values under a section and a key: the one place where Quillan persists.
/// An INI file of organisation and application "Quillan" in the user's configuration folder.
/// A missing key reads as empty text; every write reaches the file at once.
class SettingsStore
{
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeSection(const QString& section);
    /// The keys that the section holds, in no particular order.
    QStringList keys(const QString& section) const;
    /// Path of the file behind the store.
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
