/*
 * Collects the folders that belong to the current user and those that belong to the system, from
 * the environment, Qt's standard paths and the build's install folder.
 */
#include "settings/SettingsPlace.h"

#include <QDir>
#include <QStandardPaths>

UserFolders CurrentUserFolders() {
    UserFolders user;
    // A relative XDG_CONFIG_HOME is invalid and is ignored.
    const QString xdgConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which is not absolute either, so it too ends at
    // ~/.config.
    user.configHome =
        QDir::isAbsolutePath(xdgConfig) ? xdgConfig : QDir::homePath() + QStringLiteral("/.config");
    user.picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (user.picturesFolder.isEmpty())
        user.picturesFolder = QDir::homePath();
    user.systemFolders = {QStringLiteral("/usr"),
                          QStringLiteral("/bin"),
                          QStringLiteral("/sbin"),
                          QStringLiteral("/lib"),
                          QStringLiteral("/etc"),
                          QStringLiteral("/opt"),
                          QStringLiteral(TESSORA_INSTALL_BINDIR)};
    return user;
}
