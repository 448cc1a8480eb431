// The frame's settings: read while the frame is built, written when it is destroyed.
#include "forms/Unit1.h"

#include "platform/Timer.h"
#include "settings/IniFile.h"
#include "settings/PathHelpers.h"

#include <QDir>
#include <variant>

namespace {

const QString kSection = QStringLiteral("Capture");

// One setting: its key and the frame member that holds it. The order is the file's key order.
struct SettingKey {
    const char *key;
    std::variant<bool TForm1::*, int TForm1::*, QString TForm1::*> member;
};

const SettingKey kSettingKeys[] = {
    {"IncldCntrlArea_SnglCapture", &TForm1::IncldCntrlArea_SnglCapture},
    {"IncldCntrlArea_SeriesCapture", &TForm1::IncldCntrlArea_SeriesCapture},
    {"SaveDir_SnglCapture", &TForm1::SaveDir_SnglCapture},
    {"SaveSingleCaptureToSubDir", &TForm1::SaveSingleCaptureToSubDir},
    {"SaveDir_SeriesCapture", &TForm1::SaveDir_SeriesCapture},
    {"SaveSeriesCaptureToSubDir", &TForm1::SaveSeriesCaptureToSubDir},
    {"SaveDir_ClipboardCapture", &TForm1::SaveDir_ClipboardCapture},
    {"SaveImgFormat", &TForm1::SaveImgFormat},
    {"AutoSaveIntarval", &TForm1::AutoSaveIntarval},
    {"AutoSavePeriod", &TForm1::AutoSavePeriod},
    {"NotSaveSimilarImage", &TForm1::NotSaveSimilarImage},
    {"ThresholdSimilarity", &TForm1::ThresholdSimilarity},
    // Recorded at exit, never read: the clipboard switch always starts off.
    {"ClipboardCapture", &TForm1::ClipboardCaptureOn},
};
constexpr int kReadKeyCount = 12;

// A default folder under the working folder; none when the working folder is gone.
QString DefaultFolder(const QString &workingFolder, const QString &name) {
    return workingFolder.isEmpty() ? QString() : workingFolder + name + QDir::separator();
}

// The defaults of the members, as the frame holds them before the file is read.
void SetDefaults(TForm1 &form, const QString &workingFolder) {
    form.IncldCntrlArea_SnglCapture = false;
    form.IncldCntrlArea_SeriesCapture = false;
    form.SaveDir_SnglCapture = DefaultFolder(workingFolder, QStringLiteral("SingleImg"));
    form.SaveSingleCaptureToSubDir = true;
    form.SaveDir_SeriesCapture = DefaultFolder(workingFolder, QStringLiteral("SeriesImg"));
    form.SaveSeriesCaptureToSubDir = true;
    form.SaveDir_ClipboardCapture = DefaultFolder(workingFolder, QStringLiteral("ClipBrdImg"));
    form.SaveImgFormat = 0;
    form.AutoSaveIntarval = 1000;
    form.AutoSavePeriod = 60;
    form.NotSaveSimilarImage = true;
    form.ThresholdSimilarity = 100;
}

} // namespace

void TForm1::LoadSettings() {
    SaveDir_SnglCapture.clear();
    SaveDir_SeriesCapture.clear();
    SaveDir_ClipboardCapture.clear();
    const QString workingFolder = QDir::toNativeSeparators(WorkingFolder());
    const QString defaultsRoot =
        services_.captureRoot.isEmpty() ? workingFolder : services_.captureRoot;
    const TIniFile ini(services_.settingsFile);
    // Each key is read with its default; the member holds it until the read replaces it.
    SetDefaults(*this, defaultsRoot);
    for (int i = 0; i < kReadKeyCount; ++i) {
        const QString key = QString::fromLatin1(kSettingKeys[i].key);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    this->*member = ini.ReadBool(kSection, key, this->*member);
                else if constexpr (std::is_same_v<Value, int>)
                    this->*member = ini.ReadInteger(kSection, key, this->*member);
                else
                    this->*member = ini.ReadString(kSection, key, this->*member);
            },
            kSettingKeys[i].member);
    }
    // The user's pictures folder may still lack the program's own level, which the default
    // folders need (only their last level is made); it is made only when a default is in use.
    if (!services_.captureRoot.isEmpty()) {
        for (const QString *folder :
             {&SaveDir_SnglCapture, &SaveDir_SeriesCapture, &SaveDir_ClipboardCapture}) {
            if (folder->startsWith(services_.captureRoot)) {
                QDir().mkpath(services_.captureRoot);
                break;
            }
        }
    }
    // A folder typed into the file by hand may lack its separator; file names are appended to it.
    for (QString *folder :
         {&SaveDir_SnglCapture, &SaveDir_SeriesCapture, &SaveDir_ClipboardCapture})
        *folder = EnsureFolder(folder->isEmpty() ? *folder : AddTrailingBackslash(*folder));
}

void TForm1::SaveSettings() {
    TIniFile ini(services_.settingsFile);
    for (const SettingKey &setting : kSettingKeys) {
        const QString key = QString::fromLatin1(setting.key);
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<Value, bool>)
                    ini.WriteBool(kSection, key, this->*member);
                else if constexpr (std::is_same_v<Value, int>)
                    ini.WriteInteger(kSection, key, this->*member);
                else
                    ini.WriteString(kSection, key, this->*member);
            },
            setting.member);
    }
    // All keys reach the disk together, or none does.
    ini.UpdateFile();
}

void TForm1::FormDestroy() {
    // The viewer chain is left also when the settings cannot be written.
    struct LeaveChainOnExit {
        TForm1 &form;
        ~LeaveChainOnExit() { form.LeaveClipboardChain(); }
    } leaveChain{*this};
    SaveSettings();
}
