/*
 * Creates one object per platform service up front and lends them out by reference, while hotkeys
 * and notifications are made on request and handed to the caller.
 */
#include "platform/PlatformServices.h"

#include "platform/ClipboardReader.h"
#include "platform/Clock.h"
#include "platform/FolderBrowser.h"
#include "platform/GlobalHotkeys.h"
#include "platform/MessageService.h"
#include "platform/Notifications.h"
#include "platform/ScreenGrabber.h"
#include "platform/Shell.h"

PlatformServices::PlatformServices()
    : clock_(CreateSystemClock()), messages_(CreateMessageBoxService()),
      shell_(CreateDesktopShell()), folderBrowser_(CreateFolderDialogBrowser()),
      screen_(CreateScreenGrabber()), clipboard_(CreateClipboardReader()) {}

// Defaulted here because unique_ptr needs the complete service types to delete them, and the
// header only forward-declares them.
PlatformServices::~PlatformServices() = default;

Services PlatformServices::Get(const QString &settingsFile, const QString &captureRoot) {
    return Services{*clock_,  *messages_,  *shell_,      *folderBrowser_,
                    *screen_, *clipboard_, settingsFile, captureRoot};
}

std::unique_ptr<GlobalHotkeys> PlatformServices::CreateHotkeys() {
    return CreateGlobalHotkeys();
}

std::unique_ptr<Notifications> PlatformServices::CreateNotifications() {
    // The result keeps using shell_, so it must be destroyed before this object.
    return CreateDesktopNotifications(*shell_);
}
