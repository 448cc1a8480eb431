#include "platform/portal/PortalScreenGrabber.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalCrop.h"
#include "platform/portal/PortalPictureFile.h"
#include "platform/portal/PortalScreenshot.h"

#include <QDateTime>

PortalScreenGrabber::PortalScreenGrabber(std::function<QSize()> rootSize, ScreenGrabber &windows)
    : rootSize_(std::move(rootSize)), windows_(windows) {}

QImage PortalScreenGrabber::Grab(const QRect &deviceRect) {
    const QDateTime requestedAt = QDateTime::currentDateTimeUtc();
    const QImage whole =
        TakePortalPicture(TakePortalScreenshot(kPortalScreenshotDeadline), requestedAt);
    const QSize root = rootSize_();
    const auto scale = PortalPictureScale(whole.size(), root);
    // A layout the root window does not span as the picture does (outputs left of or above
    // the origin) would put every capture in the wrong place.
    if (!scale)
        throw EPlatformError(UserTexts::PortalLayoutMismatch(whole.size(), root));
    return CropPortalPicture(whole, *scale, deviceRect);
}

void PortalScreenGrabber::SyncWithWindowSystem() {
    windows_.SyncWithWindowSystem();
}

std::optional<QPoint> PortalScreenGrabber::WindowOrigin(WId window) {
    return windows_.WindowOrigin(window);
}

bool ScreenReadableInWaylandSession() {
    return PortalScreenshotAvailable();
}
