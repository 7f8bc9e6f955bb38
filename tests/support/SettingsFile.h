#pragma once

#include <QSettings>
#include <QString>

/// The program's settings file read and written behind the back of the code under test, by
/// "section/key", as a hand edit or the next program start would see it.
namespace SettingsFile {

/// The file in a temporary folder that a test points its stores at; never the user's own.
inline QString& path()
{
    static QString file;
    return file;
}

inline QSettings open()
{
    Q_ASSERT(!path().isEmpty());
    return QSettings(path(), QSettings::IniFormat);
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
