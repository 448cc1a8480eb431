#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class PortalScreenCast;
class PipeWireFrames;

// The screen of a Wayland session as the portal's screen cast streams it: the newest frame of
// each monitor, the frame's rectangle (root pixels of XWayland, whose root spans the layout from
// the same origin) cut out at that monitor's scale. Made for a continuous run, whose ticks come
// faster than the screenshot portal answers, and closed when the run ends.
class ScreenCastGrabber {
public:
    // Takes an opened session and starts reading its streams. Raises EPlatformError when they
    // cannot be read.
    explicit ScreenCastGrabber(std::unique_ptr<PortalScreenCast> session);
    ~ScreenCastGrabber();
    ScreenCastGrabber(const ScreenCastGrabber &) = delete;
    ScreenCastGrabber &operator=(const ScreenCastGrabber &) = delete;

    // The token for the next session; empty when the portal keeps no permission.
    QString RestoreToken() const;

    // Whether every stream has sent a frame: a compositor starts a stream with the screen's next
    // change, and until then grabs take screenshots.
    bool EveryStreamHasFramed() const;

    // The part of the screen under rootRect, from frames made after the call where the screen
    // changes meanwhile (a still screen sends no new frame: its newest is then current). nullopt
    // when the streamed monitors do not cover the part of rootRect on the root (the user picked
    // fewer monitors than the layout has), when the compositor does not tell for certain where a
    // stream's monitor lies or the monitor is turned, or when a stream has not sent a frame yet
    // (a stream starts with the screen's next change). Raises EPlatformError when the streams
    // have failed.
    std::optional<QImage> Grab(const QRect &rootRect, QSize rootSize);

private:
    std::unique_ptr<PortalScreenCast> session_;
    std::unique_ptr<PipeWireFrames> frames_; // ends before the session closes
};
