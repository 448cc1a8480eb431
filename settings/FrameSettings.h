#pragma once

#include <QString>
#include <span>
#include <variant>
#include <vector>

class TIniFile;

// The values the frame keeps in the settings file, named as their keys there. The frame inherits
// them, so they are read and written by the table below and nowhere else. They start at their
// defaults with the default folders empty.
struct FrameSettings {
    FrameSettings();

    bool IncldCntrlArea_SnglCapture{};
    bool IncldCntrlArea_SeriesCapture{};
    bool SaveSingleCaptureToSubDir{};
    bool SaveSeriesCaptureToSubDir{};
    QString SaveDir_SnglCapture;
    QString SaveDir_SeriesCapture;
    QString SaveDir_ClipboardCapture;
    int SaveImgFormat{};
    int AutoSaveIntarval{};
    int AutoSavePeriod{};
    bool NotSaveSimilarImage{};
    int ThresholdSimilarity{};
    // Run-time state of the clipboard switch, recorded at exit but never read back: the switch
    // always starts off.
    bool ClipboardCaptureOn{};
};

// Whether a key is read when the program starts, or only recorded when it ends.
enum class SettingUse { ReadAtStart, WrittenOnly };

// A default folder: the named folder under the capture root.
struct FolderUnderRoot {
    const char *name;
};

// One setting: its key in the file, the member that holds it, its default and its use. A flag's
// default is a bool, a number's an int, a folder's a FolderUnderRoot; the makers below keep
// the member and the default of the same kind.
struct Setting {
    const char *key;
    std::variant<bool FrameSettings::*, int FrameSettings::*, QString FrameSettings::*> member;
    std::variant<bool, int, FolderUnderRoot> byDefault;
    SettingUse use;
};

constexpr Setting Flag(const char *key, bool FrameSettings::*member, bool byDefault,
                       SettingUse use = SettingUse::ReadAtStart) {
    return {key, member, byDefault, use};
}
constexpr Setting Number(const char *key, int FrameSettings::*member, int byDefault) {
    return {key, member, byDefault, SettingUse::ReadAtStart};
}
constexpr Setting Folder(const char *key, QString FrameSettings::*member, const char *name) {
    return {key, member, FolderUnderRoot{name}, SettingUse::ReadAtStart};
}

// Every setting, in the order the keys are written to the file.
inline constexpr Setting kFrameSettings[] = {
    Flag("IncldCntrlArea_SnglCapture", &FrameSettings::IncldCntrlArea_SnglCapture, false),
    Flag("IncldCntrlArea_SeriesCapture", &FrameSettings::IncldCntrlArea_SeriesCapture, false),
    Folder("SaveDir_SnglCapture", &FrameSettings::SaveDir_SnglCapture, "SingleImg"),
    Flag("SaveSingleCaptureToSubDir", &FrameSettings::SaveSingleCaptureToSubDir, true),
    Folder("SaveDir_SeriesCapture", &FrameSettings::SaveDir_SeriesCapture, "SeriesImg"),
    Flag("SaveSeriesCaptureToSubDir", &FrameSettings::SaveSeriesCaptureToSubDir, true),
    Folder("SaveDir_ClipboardCapture", &FrameSettings::SaveDir_ClipboardCapture, "ClipBrdImg"),
    Number("SaveImgFormat", &FrameSettings::SaveImgFormat, 0),
    Number("AutoSaveIntarval", &FrameSettings::AutoSaveIntarval, 1000),
    Number("AutoSavePeriod", &FrameSettings::AutoSavePeriod, 60),
    Flag("NotSaveSimilarImage", &FrameSettings::NotSaveSimilarImage, true),
    Number("ThresholdSimilarity", &FrameSettings::ThresholdSimilarity, 100),
    Flag("ClipboardCapture", &FrameSettings::ClipboardCaptureOn, false, SettingUse::WrittenOnly),
};

// The file's section that holds every key above.
QString FrameSettingsSection();

// Sets every member to its default. A default folder lies under root (which ends with the
// separator); with no root it is empty.
void ApplyDefaults(FrameSettings &settings, const QString &root);

// Reads every key used at start; an absent or unreadable value leaves the member as it is.
void ReadSettings(FrameSettings &settings, const TIniFile &ini);

// Writes every key, in the table's order, into the file's copy in memory.
void WriteSettings(const FrameSettings &settings, TIniFile &ini);

// The members that hold a folder, in the table's order.
std::vector<QString *> SaveFolders(FrameSettings &settings);
