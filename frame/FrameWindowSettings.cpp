// The frame's settings: read while the frame is built, written when it is destroyed.
#include "frame/FrameWindow.h"

#include "settings/IniFile.h"
#include "settings/PathHelpers.h"

#include <QDir>

void FrameWindow::LoadSettings() {
    const QString workingFolder = QDir::toNativeSeparators(WorkingFolder());
    const QString defaultsRoot =
        services_.captureRoot.isEmpty() ? workingFolder : services_.captureRoot;
    // Each key is read with its default; the member holds it until the read replaces it.
    ApplyDefaults(*this, defaultsRoot);
    const TIniFile ini(services_.settingsFile);
    ReadSettings(*this, ini);
    ReadSlideSettings(Slides, ini);
    // The user's pictures folder may still lack the program's own level, which the default
    // folders need (only their last level is made); it is made only when a default is in use.
    if (!services_.captureRoot.isEmpty()) {
        for (const QString *folder : SaveFolders(*this)) {
            if (folder->startsWith(services_.captureRoot)) {
                QDir().mkpath(services_.captureRoot);
                break;
            }
        }
    }
    // A folder typed into the file by hand may lack its separator; file names are appended to it.
    for (QString *folder : SaveFolders(*this))
        *folder = EnsureFolder(folder->isEmpty() ? *folder : AddTrailingBackslash(*folder));
}

void FrameWindow::SaveSettings() {
    TIniFile ini(services_.settingsFile);
    WriteSettings(*this, ini);
    WriteSlideSettings(Slides, ini);
    // All keys reach the disk together, or none does.
    ini.UpdateFile();
}

void FrameWindow::ApplySettings(const FrameSettings &edited) {
    static_cast<FrameSettings &>(*this) = edited;
    run_.ApplyInterval();
}

void FrameWindow::SaveSettingsAtExit() {
    SaveSettings();
}
