#include "execution/records/RunEnvironment.h"

#include "core/SettingKeys.h"
#include "core/SettingsStore.h"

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

QString RunEnvironment::defaultErrorMarks()
{
    return SettingKeys::ErrorMarks.defaultText;
}

void RunEnvironment::readSettings(const SettingsStore& settings)
{
    keepsJournal = settings.value(SettingKeys::Journal).trimmed() != QLatin1String("0");
    errorMarks = settings.value(SettingKeys::ErrorMarks).trimmed();
    if (errorMarks == QLatin1String("0"))
        errorMarks.clear();
}
