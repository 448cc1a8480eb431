#pragma once

#include <chrono>
#include <optional>

// What a continuous run shows through the window it captures through, and the one thing it
// asks of it before each picture; the frame window provides it.
class RunView {
public:
    // The series buttons say whether a run is on; off, their hint goes back to the idle one.
    virtual void ShowRunning(bool running) = 0;
    // A tick's countdown on the series buttons: the whole minutes left; where grabs take longer
    // than the interval, about how long; whether a slide was kept without waiting because part
    // of the screen never stops changing.
    virtual void ShowCountdown(int minutesLeft, std::optional<std::chrono::milliseconds> grabTime,
                               bool neverSettles) = 0;
    // A window of the program other than the frame and its compact toolbar stands over the area
    // a tick would capture (with or without the strip).
    virtual bool OwnWindowOverCaptureArea(bool includeStrip) const = 0;

protected:
    ~RunView() = default;
};
