#pragma once

#include <QString>

// The settings file lies beside the executable and bears its base name: the extension is
// replaced by ".ini", or ".ini" is appended when the name has none.
QString SettingsFileFor(const QString &executablePath);
