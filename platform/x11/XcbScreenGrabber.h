#pragma once

#include "platform/ScreenGrabber.h"
#include "platform/x11/XcbRootReader.h"

#include <memory>
#include <optional>

// The screen copy on X11: the root window read over a private connection to $DISPLAY, opened on
// first use, so that the grabber can be made where there is no X server.
class XcbScreenGrabber final : public ScreenGrabber {
public:
    using Transport = XcbRootReader::Transport;

    // SharedMemory falls back to GetImage by itself when the server cannot share memory with us.
    explicit XcbScreenGrabber(Transport preferred = Transport::SharedMemory);
    ~XcbScreenGrabber() override;

    // A picture returned stays valid and unchanged after later grabs. Raises EPlatformError when
    // the screen cannot be read: no server, a pixel format no picture can be made of, a server
    // that cannot see the screen (XWayland), or a refused read.
    QImage Grab(const QRect &deviceRect) override;
    void SyncWithWindowSystem() override;
    std::optional<QPoint> WindowOrigin(WId window) override;

    // How pixels are read; nullopt while no X server has been reached.
    std::optional<Transport> CurrentTransport() const;

private:
    void Connect();

    Transport preferred_;
    std::unique_ptr<XcbRootReader> reader_;
};
