#pragma once

#include "platform/ScreenGrabber.h"

#include <QSize>
#include <functional>

// The screen of a Wayland session, read through the desktop portal: every grab asks for a
// picture of the whole layout and cuts the frame's part out of it. The frame stays an X11 window
// of XWayland, whose root window spans the layout, so rectangles come in root pixels; where the
// layout is scaled (the picture larger than the root), the part keeps every pixel of the
// picture and is larger than the rectangle by that factor.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    // rootSize tells the root window's size at the time of a grab; windows answers where windows
    // are and waits for the X server.
    PortalScreenGrabber(std::function<QSize()> rootSize, ScreenGrabber &windows);

    QImage Grab(const QRect &deviceRect) override;
    void SyncWithWindowSystem() override;
    std::optional<QPoint> WindowOrigin(WId window) override;

private:
    std::function<QSize()> rootSize_;
    ScreenGrabber &windows_;
};
