#pragma once

#include "platform/Services.h"

#include <memory>

// The real services of this platform, owned for the program's lifetime.
class PlatformServices {
public:
    PlatformServices();
    ~PlatformServices();
    Services Get(const QString &settingsFile, const QString &captureRoot = {});
    MessageService &Messages() { return *messages_; }

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<FolderBrowser> folderBrowser_;
    std::unique_ptr<ScreenGrabber> screen_;
    std::unique_ptr<ClipboardReader> clipboard_;
};
