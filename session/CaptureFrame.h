#pragma once

#include "session/BeneathStripGrab.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>

class SimilarityMask;

// What a capture needs of the window it captures through; the frame window provides it.
class CaptureFrame {
public:
    // A grab made ready: the area in device pixels of the screen, and how the strip left it.
    struct PreparedGrab {
        QRect area;
        HiddenStrip hiddenStrip;
    };

    // The checks before a grab and, with the strip, its removal from the screen; nullopt when
    // nothing is to be grabbed now. Raises when the screen cannot be pictured as it is.
    virtual std::optional<PreparedGrab> PrepareGrab(bool includeStrip) = 0;
    // The screen under a prepared area.
    virtual QImage Grab(const PreparedGrab &grab, bool includeStrip) = 0;
    // The strip back on the screen at once after a grab.
    virtual void ShowStripAfterGrab() = 0;
    // The strip visible again on every way out of a capture, whether or not it was hidden.
    virtual void RestoreStrip() = 0;
    // The single capture buttons and the pointer say that a capture awaits the screen.
    virtual void ShowCaptureWaiting(bool waiting) = 0;
    // The ignored regions as a mask over a picture of this size.
    virtual SimilarityMask IgnoreMaskFor(QSize pictureSize) const = 0;

protected:
    ~CaptureFrame() = default;
};
