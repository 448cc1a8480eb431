#pragma once

#include <QImage>
#include <QRect>
#include <memory>

// Copies pixels of the composed screen. Coordinates are device pixels of the root window.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // A picture of rect's size in QImage::Format_RGB32 holding the screen under rect. Pixels
    // outside the screen are white; a failed copy leaves the picture white and is not reported.
    virtual QImage Grab(const QRect &deviceRect) = 0;
    // Waits until the window system has carried out everything this program has asked it to draw
    // or change, so that a grab right after hiding a widget sees the screen without it.
    virtual void SyncWithWindowSystem() = 0;
};

// The real grabber of this platform (chosen at build time).
std::unique_ptr<ScreenGrabber> CreateScreenGrabber();
