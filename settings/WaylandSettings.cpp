/*
 * Keeps one token in the settings file. Each call loads the file afresh, so a write carries along
 * what the other sections hold at that moment.
 */
#include "settings/WaylandSettings.h"

#include "settings/IniFile.h"

namespace {

const QString kTokenKey = QStringLiteral("ScreenCastRestoreToken");

} // namespace

QString WaylandSettingsSection() {
    return QStringLiteral("Wayland");
}

QString ReadScreenCastRestoreToken(const QString &settingsFile) {
    return TIniFile(settingsFile).ReadString(WaylandSettingsSection(), kTokenKey, QString());
}

void KeepScreenCastRestoreToken(const QString &settingsFile, const QString &token) {
    TIniFile ini(settingsFile);
    if (ini.ReadString(WaylandSettingsSection(), kTokenKey, QString()) == token)
        return;
    ini.WriteString(WaylandSettingsSection(), kTokenKey, token);
    // WriteString changed only the copy in memory; this puts it on the disk.
    ini.UpdateFile();
}
