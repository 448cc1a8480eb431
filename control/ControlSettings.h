#pragma once

#include "platform/GlobalHotkeys.h"

class TIniFile;

// The settings of the control from outside the frame, kept in sections of their own in the
// frame's settings file: [Hotkeys] (one key per action, in Qt's portable text such as
// "Ctrl+Alt+F9"; empty or absent for none) and [Notifications] (Enabled=1 or 0).
struct ControlSettings {
    // No hotkey by default: any default could take a key another program of the desktop uses.
    HotkeyKeys hotkeys;
    // Notifications on by default: a capture by hotkey or from the tray happens away from the
    // frame, and the notification is its only sign; they only appear where a server runs.
    bool notifications = true;
};

// Reads the settings; an absent, empty or unreadable value leaves the default.
ControlSettings ReadControlSettings(const TIniFile &ini);
// Writes every key into the file's copy in memory.
void WriteControlSettings(const ControlSettings &settings, TIniFile &ini);

// A key as read from the file: only its first combination, and none for text that names no key.
QKeySequence HotkeyFromText(const QString &text);
