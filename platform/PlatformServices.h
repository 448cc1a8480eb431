#pragma once

#include "platform/Services.h"

#include <memory>

class GlobalHotkeys;
class Notifications;

// The real services of this platform, owned for the program's lifetime.
class PlatformServices {
public:
    PlatformServices();
    ~PlatformServices();
    Services Get(const QString &settingsFile, const QString &captureRoot = {});
    MessageService &Messages() { return *messages_; }
    // Made when the desktop control starts, after the windows: the hotkeys and the
    // notifications are its own.
    std::unique_ptr<GlobalHotkeys> CreateHotkeys();
    std::unique_ptr<Notifications> CreateNotifications();

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<FolderBrowser> folderBrowser_;
    std::unique_ptr<ScreenGrabber> screen_;
    std::unique_ptr<ClipboardReader> clipboard_;
};
