/*
 * Walks the table kFrameSettings to set defaults, to read and write the settings file and to list
 * the folders, so a new row of an existing kind needs no further code here. Defaults must be
 * applied before reading, because a key that is absent leaves its member's present value.
 */
#include "settings/FrameSettings.h"

#include "settings/IniFile.h"

#include <QDir>
#include <type_traits>

namespace {

// Runs action(member) with the member's own type, so that each kind meets its own reader and
// writer.
template <class Action> void WithMember(const Setting &setting, Action &&action) {
    // The action is compiled once for each of the three member pointer types, which is why the
    // callers branch with if constexpr.
    std::visit(action, setting.member);
}

} // namespace

FrameSettings::FrameSettings() {
    ApplyDefaults(*this, QString());
}

QString FrameSettingsSection() {
    return QStringLiteral("Capture");
}

void ApplyDefaults(FrameSettings &settings, const QString &root) {
    for (const Setting &setting : kFrameSettings) {
        WithMember(setting, [&](auto member) {
            using Value = std::remove_reference_t<decltype(settings.*member)>;
            // The branch must be made at compile time: byDefault has no QString alternative, so
            // std::get<QString> in the other branch would not compile.
            if constexpr (std::is_same_v<Value, QString>) {
                const char *name = std::get<FolderUnderRoot>(setting.byDefault).name;
                // A root of "/shots/" gives "/shots/SingleImg/"; the root is joined as it stands,
                // so its own closing separator matters.
                settings.*member =
                    root.isEmpty() ? QString() : root + QLatin1String(name) + QDir::separator();
            } else {
                settings.*member = std::get<Value>(setting.byDefault);
            }
        });
    }
}

void ReadSettings(FrameSettings &settings, const TIniFile &ini) {
    const QString section = FrameSettingsSection();
    for (const Setting &setting : kFrameSettings) {
        if (setting.use != SettingUse::ReadAtStart)
            continue;
        const QString key = QString::fromLatin1(setting.key);
        WithMember(setting, [&](auto member) {
            using Value = std::remove_reference_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<Value, bool>)
                settings.*member = ini.ReadBool(section, key, settings.*member);
            else if constexpr (std::is_same_v<Value, int>)
                settings.*member = ini.ReadInteger(section, key, settings.*member);
            else
                settings.*member = ini.ReadString(section, key, settings.*member);
        });
    }
}

void WriteSettings(const FrameSettings &settings, TIniFile &ini) {
    const QString section = FrameSettingsSection();
    for (const Setting &setting : kFrameSettings) {
        const QString key = QString::fromLatin1(setting.key);
        WithMember(setting, [&](auto member) {
            using Value = std::remove_cvref_t<decltype(settings.*member)>;
            // The settings are const here, so const must be stripped from Value as well; const
            // bool would match neither test and fall through to WriteString.
            if constexpr (std::is_same_v<Value, bool>)
                ini.WriteBool(section, key, settings.*member);
            else if constexpr (std::is_same_v<Value, int>)
                ini.WriteInteger(section, key, settings.*member);
            else
                ini.WriteString(section, key, settings.*member);
        });
    }
}

// The pointers lead into settings itself: writing through them changes it, and they are valid only
// as long as it lives.
std::vector<QString *> SaveFolders(FrameSettings &settings) {
    std::vector<QString *> folders;
    for (const Setting &setting : kFrameSettings)
        if (const auto *folder = std::get_if<QString FrameSettings::*>(&setting.member))
            folders.push_back(&(settings.*(*folder)));
    return folders;
}
