#include "settings/SettingsPlace.h"

#include <QDir>
#include <QStandardPaths>

UserFolders CurrentUserFolders() {
    UserFolders user;
    // The roaming application data, where Windows programs keep a user's settings.
    const QString appData = qEnvironmentVariable("APPDATA");
    user.configHome = QDir::isAbsolutePath(appData)
                          ? QDir::fromNativeSeparators(appData)
                          : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    user.configFolderName = QStringLiteral("Tessora");
    user.picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (user.picturesFolder.isEmpty())
        user.picturesFolder = QDir::homePath();
    // Programs installed for every user, and the system: a user may be allowed to write there
    // (an administrator), but one user's settings never belong there.
    for (const char *variable :
         {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (QDir::isAbsolutePath(folder))
            user.systemFolders.append(QDir::fromNativeSeparators(folder));
    }
    return user;
}
