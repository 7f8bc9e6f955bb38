#pragma once

#include <QSettings>
#include <QString>

/// The program's settings file read and written behind the back of the code under test, by
/// "section/key", as a hand edit or the next program start would see it.
namespace SettingsFile {

/// The file a test points its stores at; empty: the program's own settings file.
inline QString& path()
{
    static QString file;
    return file;
}

inline QSettings open()
{
    if (!path().isEmpty())
        return QSettings(path(), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillan"),
                     QStringLiteral("Quillan"));
}

/// The stored text; "<missing>" when the key is not there at all.
inline QString read(const QString& key)
{
    return open().value(key, QStringLiteral("<missing>")).toString();
}

inline void write(const QString& key, const QString& value)
{
    open().setValue(key, value);
}

} // namespace SettingsFile
