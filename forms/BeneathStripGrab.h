#pragma once

#include <QImage>
#include <QRect>
#include <chrono>

class QWidget;
class ScreenGrabber;

// How long a capture waits for the screen to show what lies beneath the hidden strip.
inline constexpr std::chrono::milliseconds kStripVanishDeadline{2000};

// The strip as drawn, in device pixels, to recognise it on the screen. Call while it is shown.
QImage DrawnStripLook(QWidget &strip);

// Grabs area (device pixels of the root) after the strip, whose look stripLook holds and which
// fills the bottom rows of area, has been hidden in frame. Hiding it is not the end of it: the
// window manager copies the frame's new shape onto its own frame window, a compositor repaints,
// and windows beneath redraw what the strip uncovered, each some time later. So this waits, up to
// deadline, until the top-level window no longer covers the strip's place and the picture holds
// nothing of the strip. Raises an error when the strip is still to be seen at the deadline: a
// picture that shows it is never saved as if it were the screen beneath.
QImage GrabBeneathStrip(ScreenGrabber &screen, const QWidget &frame, const QRect &area,
                        const QImage &stripLook,
                        std::chrono::milliseconds deadline = kStripVanishDeadline);
