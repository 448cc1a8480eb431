#pragma once

#include "platform/ScreenGrabber.h"

#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class PortalScreenCast;
class ScreenCastGrabber;

// The screen of a Wayland session, read through the desktop portal: every grab asks for a
// picture of the whole layout and cuts the frame's part out of it. The frame stays an X11 window
// of XWayland, whose root window spans the layout, so rectangles come in root pixels; where the
// outputs beneath are scaled, the part keeps every pixel they show and is larger than the
// rectangle by their scale (the largest where it straddles outputs).
//
// A continuous run whose ticks come faster than a screenshot's round trip takes its pictures
// from the portal's screen cast instead, opened when the run starts and closed when it ends
// (the compositor shows that it records meanwhile). The portal's answers come through the event
// loop, and the run takes screenshots until the cast is open; where the screen cast cannot be had,
// the run goes on with screenshots and says why once on the error output.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    // rootSize tells the root window's size at the time of a grab; windows answers where windows
    // are and waits for the X server.
    PortalScreenGrabber(std::function<QSize()> rootSize, ScreenGrabber &windows);

    QImage Grab(const QRect &deviceRect) override;
    void SyncWithWindowSystem() override;
    std::optional<QPoint> WindowOrigin(WId window) override;
    void RunStarted(std::chrono::milliseconds interval, const QString &settingsFile) override;
    void RunEnded() override;
    std::optional<std::chrono::milliseconds> RunFallsBehind() const override;
    void PrepareGrab(std::function<void(std::exception_ptr)> ready) override;
    bool RunStreamOpening() const override;

    ~PortalScreenGrabber() override;

private:
    QImage Screenshot(const QRect &deviceRect);
    QImage Crop(const QImage &whole, const QRect &deviceRect);
    // withoutRejected: the kept restore token was refused, and this session is asked without it.
    void OpenScreenCast(const QString &restoreToken, bool withoutRejected);
    void ScreenCastOpened(std::exception_ptr failure, bool withoutRejected);
    void EndScreenCast();
    void FallBack(const QString &reason);

    std::function<QSize()> rootSize_;
    ScreenGrabber &windows_;
    // The last screenshot's round trip; until one is made, about what one takes.
    std::chrono::milliseconds screenshotRoundTrip_{1000};
    // The run's screen cast while the portal opens it, then once it streams.
    std::unique_ptr<PortalScreenCast> opening_;
    std::unique_ptr<ScreenCastGrabber> screenCast_;
    QString runSettings_;
    // The running run's interval, and whether its last grab was a screenshot.
    std::optional<std::chrono::milliseconds> runInterval_;
    bool lastGrabScreenshot_ = false;
    bool fallbackTold_ = false;
    // Until a portal answers with a file of its own choice, it may be the one that writes
    // every screenshot to a name in the shared temporary folder.
    bool mayWriteSharedName_ = true;
    // The whole layout asked for by PrepareGrab, for the grab its ready makes.
    std::optional<QImage> prepared_;
    bool preparing_ = false;
    // Owns the requests under way (one, or one whose deadline passed and may still answer).
    QObject requests_;
};
