#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWindow>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Copies pixels of the composed screen. Coordinates are device pixels of the root window.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // A picture in QImage::Format_RGB32 holding the screen under rect, of rect's size (larger by
    // the layout's scale where the screen has more pixels than the root window, as a scaled
    // Wayland layout under XWayland). Pixels outside the screen are white. A screen that cannot be
    // read raises EScreenUnreadable, a read that failed EPlatformError: a picture that does not
    // show the screen must never be saved as if it did.
    virtual QImage Grab(const QRect &deviceRect) = 0;
    // Waits until the window system has carried out everything this program has asked it to draw
    // or change, so that a grab right after hiding a widget sees the screen without it.
    virtual void SyncWithWindowSystem() = 0;
    // Where the top-left pixel of a native window is on the screen, in device pixels; nullopt
    // where the window system cannot tell.
    virtual std::optional<QPoint> WindowOrigin(WId window) = 0;
    // A continuous run starts, grabbing every interval, or has ended. A grabber whose single
    // grabs take longer than that may keep the screen streaming meanwhile (a Wayland session's
    // screen cast); settingsFile is where it keeps the user's permission for it. Nothing to do
    // where every grab is quick.
    virtual void RunStarted(std::chrono::milliseconds /*interval*/,
                            const QString & /*settingsFile*/) {}
    virtual void RunEnded() {}
    // Whether the stream RunStarted asked for is still being opened (its answers come through
    // this thread's event loop; grabs meanwhile read the screen as without it).
    virtual bool RunStreamOpening() const { return false; }
    // How long a grab of the running run takes where that is longer than its interval, so that
    // its pictures come further apart than asked (a Wayland session's screenshots, where the
    // screen cannot be streamed); nullopt where the run keeps up.
    virtual std::optional<std::chrono::milliseconds> RunFallsBehind() const { return std::nullopt; }
    // Where a grab waits for another process (a Wayland session's portal), the screen is asked
    // for here without waiting, and ready is called from this thread's event loop once it is
    // at hand (or with the error that kept it); the next Grab during ready then answers at once
    // from it. The screen is read as it is when asked. Where grabs are quick, ready is called
    // at once.
    virtual void PrepareGrab(std::function<void(std::exception_ptr)> ready) { ready(nullptr); }
};

// The real grabber of this platform (chosen at build time).
std::unique_ptr<ScreenGrabber> CreateScreenGrabber();

// Whether the grabber can read the screen of a Wayland session (a desktop portal offers
// screenshots there). May start the portal, which takes seconds: not for the user interface's
// thread.
bool ScreenReadableInWaylandSession();
