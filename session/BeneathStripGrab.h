#pragma once

#include <QImage>
#include <QRect>
#include <chrono>
#include <memory>

class QWidget;
class ScreenGrabber;
class ScreenDrawingWatch;

// How long a capture waits for the screen to show what lies beneath the hidden strip.
inline constexpr std::chrono::milliseconds kStripVanishDeadline{2000};

// The strip as drawn, in device pixels, to recognise it on the screen. Call while it is shown.
QImage DrawnStripLook(QWidget &strip);

// The strip taken off the screen for a grab.
struct HiddenStrip {
    // The strip as drawn just before.
    QImage look;
    // Made transparent where it is, the window's shape left as it was (under a compositor).
    bool keepsItsShape = false;
    // Taken out of the window's shape under a compositor that follows shape changes, which may
    // show the window manager's fill there for a while.
    bool waitsForCompositor = false;
    // The screen's drawing since just before the strip was hidden (without a compositor), to
    // see the windows beneath redraw what it uncovered; none where it cannot be watched.
    std::shared_ptr<ScreenDrawingWatch> drawing{};
};

// Takes strip off the screen for a grab of frame's client area. Without a compositor it is
// hidden, and the window's shape leaves its place to the windows beneath. Under a compositor its
// pixels are made transparent instead and the shape stays: xcompmgr does not follow shape changes
// at all, and a window manager paints its frame around a window with alpha black where our shape
// has shrunk until it follows, which a compositor may show in the meantime. Under a compositor
// that follows shape changes (picom) the strip is hidden all the same: such a compositor may blur
// what lies behind a window's shape, a transparent strip too. The black is then waited out
// (GrabBeneathStrip).
HiddenStrip HideStripForGrab(QWidget &frame, QWidget &strip);

// Refuses a capture through frame when a compositing manager runs but frame was made without a
// visual with an alpha channel, because none ran at its start: such a compositor may paint the
// frame's drop shadow through its see-through inside, and a darkened picture would be saved as
// if it were the screen. A restart of the program gives the frame the right visual.
void RefuseIfCompositorStartedLater(const QWidget &frame);

// Refuses a capture while the window manager tiles the frame (see WindowManagerTiles).
void RefuseIfFrameTiled(const QWidget &frame);

// Shows the strip again at once, drawn, however it was taken off the screen.
void ShowStripAgain(QWidget &strip);

// Grabs area (device pixels of the root) after the strip, which fills the bottom rows of area,
// has been taken off the screen. That is not the end of it: the window manager copies the
// frame's new shape onto its own frame window, a compositor repaints, and windows beneath redraw
// what the strip uncovered, each some time later. So this waits, up to deadline, until the
// top-level window no longer covers the strip's place (where the shape changed), the windows
// there have redrawn it (UncoveredRepaint) and the picture holds nothing of the strip. Raises an
// error when the strip is still to be seen at the deadline: a picture that shows it is never saved
// as if it were the screen beneath.
QImage GrabBeneathStrip(ScreenGrabber &screen, const QWidget &frame, const QRect &area,
                        const HiddenStrip &strip,
                        std::chrono::milliseconds deadline = kStripVanishDeadline);
