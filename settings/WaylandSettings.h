#pragma once

#include <QString>

// What a Wayland session lets the program remember, in a section of its own in the settings
// file ([Wayland]), read and written by the same rules as the frame's settings:
// ScreenCastRestoreToken, the desktop portal's token that opens the next screen cast without
// asking the user again.
QString WaylandSettingsSection();

// The token kept in the file; empty when there is none.
QString ReadScreenCastRestoreToken(const QString &settingsFile);

// Puts token (empty: none) in the file when it differs from what the file holds; a file that
// holds no token and gets none is not touched. Raises EPlatformError when the file cannot be
// written.
void KeepScreenCastRestoreToken(const QString &settingsFile, const QString &token);
