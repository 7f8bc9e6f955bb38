#include "execution/RunEnvironment.h"

#include "execution/SettingsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

const QString RunEnvironment::JournalKey = QStringLiteral("journal");

RunEnvironment RunEnvironment::forThisProgram()
{
    RunEnvironment environment;
    environment.programFolder = QCoreApplication::applicationDirPath();
    environment.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const SettingsStore settings;
    environment.keepsJournal =
        settings.value(QStringLiteral("save"), JournalKey).trimmed() != QLatin1String("0");
    return environment;
}
