/*
 * Takes a run's folders from Qt and reads from the settings whether it keeps a journal.
 */
#include "execution/RunEnvironment.h"

#include "execution/SettingKeys.h"
#include "execution/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

RunEnvironment RunEnvironment::forThisProgram()
{
    RunEnvironment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    environment.userConfigFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return environment;
}

bool RunEnvironment::keepsJournalIn(const SettingsStore& settings)
{
    // Only "0", with or without blanks around it, turns the journal off; other text such as "no"
    // leaves it on.
    return settings.value(SettingKeys::Journal).trimmed() != QLatin1String("0");
}
