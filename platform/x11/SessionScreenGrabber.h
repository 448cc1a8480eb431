#pragma once

#include "platform/ScreenGrabber.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbScreenGrabber.h"

#include <memory>

// The grabber of the program: the X server's own screen copy, or, when the X server is XWayland
// (which reads other programs' windows as black), the desktop portal's screenshots. Which one is
// decided at the first grab, once per connection to the X server, so that the grabber can be
// made before any server is reached.
class SessionScreenGrabber final : public ScreenGrabber {
public:
    SessionScreenGrabber();
    ~SessionScreenGrabber() override;

    QImage Grab(const QRect &deviceRect) override;
    void SyncWithWindowSystem() override;
    std::optional<QPoint> WindowOrigin(WId window) override;
    void RunStarted(std::chrono::milliseconds interval, const QString &settingsFile) override;
    void RunEnded() override;
    std::optional<std::chrono::milliseconds> RunFallsBehind() const override;
    void PrepareGrab(std::function<void(std::exception_ptr)> ready) override;
    bool RunStreamOpening() const override;

private:
    bool UnderXWayland();
    QSize RootSize();

    XcbScreenGrabber x11_;
    std::unique_ptr<ScreenGrabber> portal_;
    std::shared_ptr<XcbConnection> connection_;
    bool xwayland_ = false;
};
