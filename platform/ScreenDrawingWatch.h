#pragma once

#include <QRect>
#include <memory>
#include <vector>

// Every drawing on the screen, by any client or by the server itself (a window's background
// painted where it was uncovered), from the watch's creation on.
class ScreenDrawingWatch {
public:
    virtual ~ScreenDrawingWatch() = default;
    // The rectangles (device pixels of the root) drawn on since the last call, up to every
    // request the server has carried out by now.
    virtual std::vector<QRect> DrawnSince() = 0;
};

// nullptr where drawing cannot be watched: no X11 session, or a server without DAMAGE.
std::unique_ptr<ScreenDrawingWatch> WatchScreenDrawing();
