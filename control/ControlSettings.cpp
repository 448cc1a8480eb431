/*
 * Reads and writes the hotkeys and the notification switch through the same section and key names,
 * so what is written is found again. Hotkeys travel as portable text, and reading passes each
 * through HotkeyFromText, which reduces it to one usable key combination or none.
 */
#include "control/ControlSettings.h"

#include "settings/IniFile.h"

namespace {

const QString kHotkeysSection = QStringLiteral("Hotkeys");
const QString kNotificationsSection = QStringLiteral("Notifications");
const QString kNotificationsKey = QStringLiteral("Enabled");

// These names are the keys in the settings file; changing one makes an already saved hotkey read
// as none.
QString KeyName(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::SingleCapture:
        return QStringLiteral("SingleCapture");
    case HotkeyAction::SeriesCapture:
        return QStringLiteral("SeriesCapture");
    case HotkeyAction::ClipboardCapture:
        return QStringLiteral("ClipboardCapture");
    }
    return {};
}

} // namespace

QKeySequence HotkeyFromText(const QString &text) {
    const QKeySequence sequence =
        QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return {};
    // Only the first combination is kept: "Ctrl+K, Ctrl+C" becomes Ctrl+K.
    return QKeySequence(sequence[0]);
}

ControlSettings ReadControlSettings(const TIniFile &ini) {
    ControlSettings settings;
    // A missing entry reads as empty text and so clears the hotkey, whereas a missing notification
    // entry keeps the value ControlSettings starts with.
    for (HotkeyAction action : kHotkeyActions)
        KeyOf(settings.hotkeys, action) =
            HotkeyFromText(ini.ReadString(kHotkeysSection, KeyName(action), QString()));
    settings.notifications =
        ini.ReadBool(kNotificationsSection, kNotificationsKey, settings.notifications);
    return settings;
}

void WriteControlSettings(const ControlSettings &settings, TIniFile &ini) {
    // A hotkey that is not set is written as empty text, which reads back as none.
    for (HotkeyAction action : kHotkeyActions)
        ini.WriteString(kHotkeysSection, KeyName(action),
                        KeyOf(settings.hotkeys, action).toString(QKeySequence::PortableText));
    ini.WriteBool(kNotificationsSection, kNotificationsKey, settings.notifications);
}
