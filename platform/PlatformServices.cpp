#include "platform/PlatformServices.h"

#include "platform/ClipboardReader.h"
#include "platform/Clock.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/Shell.h"

PlatformServices::PlatformServices()
    : clock_(CreateSystemClock()), messages_(CreateMessageBoxService()),
      shell_(CreateDesktopShell()), folderBrowser_(CreateFolderDialogBrowser()),
      screen_(CreateScreenGrabber()), clipboard_(CreateClipboardReader()) {}

PlatformServices::~PlatformServices() = default;

Services PlatformServices::Get(const QString &settingsFile, const QString &captureRoot) {
    return Services{*clock_,  *messages_,  *shell_,      *folderBrowser_,
                    *screen_, *clipboard_, settingsFile, captureRoot};
}
