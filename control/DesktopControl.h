#pragma once

#include "control/ControlSettings.h"
#include "control/TrayIcon.h"
#include "platform/Notifications.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <memory>

class MessageService;
class QDialog;
class FrameWindow;

// Control of the frame from outside it: global hotkeys, the tray icon (shown whenever the desktop
// has a notification area) and a notification after saving. Made once the windows exist, and
// destroyed before them.
class DesktopControl : public QObject {
    Q_OBJECT
public:
    // Reads its settings from settingsFile and takes the hotkeys; keys that cannot be taken are
    // reported in one message once the event loop runs. The program passes the platform's
    // hotkeys and notifications (PlatformServices), tests fakes.
    DesktopControl(FrameWindow &form, QDialog *versionDialog, QString settingsFile,
                   MessageService &messages, std::unique_ptr<GlobalHotkeys> hotkeys,
                   std::unique_ptr<Notifications> notifications);
    ~DesktopControl() override;

    // Adds commands to the tray menu, as a group after the captures.
    void AddTrayActions(const QList<QAction *> &actions);
    // Opens the hotkey dialog, for menus other than the tray's.
    QAction &HotkeyDialogAction() { return hotkeyDialog_; }

    // Runs the hotkey dialog; OK writes the settings and takes the new keys.
    void EditSettings();

    // Another copy of the program runs on this display: keys held elsewhere are most likely
    // held by it, and the message says so.
    void SetAnotherCopyRuns(bool runs) { anotherCopyRuns_ = runs; }
    // That copy has ended: its keys are free to take.
    void TakeOverHotkeys();

private:
    void Act(HotkeyAction action);
    // True when every key was taken.
    bool TakeHotkeys(bool report);
    void Announce(const QString &summary, const QString &folder);

    FrameWindow &form_;
    bool editing_ = false;
    bool anotherCopyRuns_ = false;
    QString settingsFile_;
    MessageService &messages_;
    ControlSettings settings_;
    QAction hotkeyDialog_;
    std::unique_ptr<GlobalHotkeys> hotkeys_;
    std::unique_ptr<Notifications> notifications_;
    TrayIcon tray_;
};
