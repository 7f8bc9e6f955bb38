#pragma once

#include "core/SettingKeys.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

/// The per-user store of text values under a section and a key: the one place where Quillan persists.
/// An INI file of organisation and application "Quillan" in the user's configuration folder, or the
/// file it is pointed at. A missing key reads as empty text (or as its declared default, through the
/// SettingKey accessors); every write reaches the file at once and says whether it did.
///
/// A file that would not read back as it stands (bytes that are no text, a line that is neither a
/// section, a key nor blank, a key twice) is copied aside when the store opens, before anything is
/// written to it: the next write would otherwise make what could not be read lost for good. What stands there
/// and is no regular file (a pipe would hold the program up for good), or is larger than any settings file,
/// is not opened at all: the store then keeps its values in memory, and every write says that it did not
/// reach the file.
class SettingsStore
{
public:
    static constexpr qint64 SizeLimit = qint64(16) << 20;

    SettingsStore();
    explicit SettingsStore(const QString& fileName);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString value(const QString& section, const QString& key) const;
    /// False when the file could not be written: the value then holds only until the program ends.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeSection(const QString& section);
    /// The keys that the section holds, in no particular order.
    QStringList keys(const QString& section) const;
    /// Path of the file behind the store.
    QString fileName() const;
    /// Path of the user's own file, named without opening it: a look at it changes and waits for nothing.
    static QString userFileName();

    /// The stored text, or the key's default when it is missing or empty.
    QString value(const SettingKey& key) const;
    bool setValue(const SettingKey& key, const QString& value);
    /// A switch: on only when its text reads as the whole number 1.
    bool isOn(const SettingKey& key) const;
    bool setOn(const SettingKey& key, bool on);
    /// A number key as a whole number held within its limits; its default when it is no number.
    int wholeNumber(const SettingKey& key) const;

    /// What the user must hear once about the file as it was found: that it could not be read whole and
    /// where its copy lies. Empty when it was read whole.
    const QString& damageNote() const { return m_damageNote; }
    /// What the last failed write was about; says which file could not be written.
    QString writeFailureNote() const;

private:
    /// False, with the note said, when `path` stands there but must not be opened.
    bool usable(const QString& path);
    void checkReadable();
    bool synced();

    std::unique_ptr<QSettings> m_settings; ///< null when the file must not be opened
    QString m_unusedFile;                  ///< that file
    QHash<QString, QString> m_memory;      ///< the values while it is null, by "section/key"
    QString m_damageNote;
};
