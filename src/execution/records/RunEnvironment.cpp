/*
 * Collects the program's folder and the platform's per-user data and configuration folders for a
 * run; the data folder and task keep their unset defaults.
 */
#include "execution/records/RunEnvironment.h"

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
