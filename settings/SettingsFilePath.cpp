/*
 * Derives the settings path from the executable's, dropping only the last suffix with its dot:
 * "tool.v2.exe" gives "tool.v2.ini".
 */
#include "settings/SettingsFilePath.h"

#include <QDir>
#include <QFileInfo>

QString SettingsFileFor(const QString &executablePath) {
    const QFileInfo info(executablePath);
    const QString suffix = info.suffix();
    const QString path = info.absoluteFilePath();
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return QDir::toNativeSeparators(base + QStringLiteral(".ini"));
}
