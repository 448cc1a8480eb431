#pragma once

#include <chrono>
#include <vector>

#include <QRect>

class QWidget;

// What the window system itself makes of our windows, beyond what Qt tells us.

// Whether the top-level window that the window system shows for window (a window manager's
// frame around it, or the window itself) still takes in any pixel of rootRect (device pixels of
// the root window). A window manager copies a changed shape of our window onto its frame some
// time after the change. False where this cannot be known.
bool TopLevelStillCovers(const QWidget &window, const QRect &rootRect);

// Whether a compositing manager paints the screen (owns the selection of screen 0).
bool CompositorRunning();

// Whether the compositing manager that runs follows a change of a window's shape, as picom and
// compton do (they mark their selection window with COMPTON_VERSION). xcompmgr keeps painting a
// window's old outline; a compositor not known counts as one that does not follow.
bool CompositorFollowsShapeChanges();

// Where a compositing manager runs, gives window a visual with an alpha channel; the window must
// still paint every pixel it shows opaque. Compositors that cannot tell the outline of such a
// window paint no shadow for it (xcompmgr -c, metacity, marco). Without a compositor the plain
// visual is kept: a window manager paints its frame around a window with alpha black, and that
// black would show where our shape shrinks until the window manager follows. Call before the
// native window is made.
void UseVisualWithAlphaUnderCompositor(QWidget &window);

// Asks compositing managers to paint no drop shadow for window and to show it fully opaque
// whether or not it is active: a shadow would fall through the see-through inside of the frame
// and darken what the user sees and captures, and a dimmed strip would not look as drawn. Call
// once the native window exists, before it is mapped; the request is repeated a few times in the
// first seconds. Without a window system, does nothing.
void AskCompositorsForNoShadow(QWidget &window);

// Waits, up to deadline, until a compositor that paints window has been told, after it began to
// watch window, that window casts no shadow, and has had time to repaint: a capture in the first
// moments after the frame appears would otherwise hold the shadow a compositor worked out before
// it knew the window's visual. Returns at once without a compositor or for an opaque window.
void WaitForCompositorToDropShadow(const QWidget &window, std::chrono::milliseconds deadline);

// Makes the pixels of rect (device pixels in window, which has a visual with an alpha channel)
// fully transparent, whatever Qt has drawn there, until Qt draws them again.
void ClearToTransparent(const QWidget &window, const QRect &rect);

// The rectangles of the windows stacked beneath window's top-level window that reach into
// rootRect (device pixels of the root), each clipped to it, bottom of the stack first: there
// another program redraws what it shows once the area is uncovered. Empty where this cannot be
// known.
std::vector<QRect> OtherWindowsBeneath(const QWidget &window, const QRect &rootRect);
