#pragma once

#include <QRect>

class QWidget;

// What the window system itself makes of our windows, beyond what Qt tells us.

// Whether the top-level window that the window system shows for window (a window manager's
// frame around it, or the window itself) still takes in any pixel of rootRect (device pixels of
// the root window). A window manager copies a changed shape of our window onto its frame some
// time after the change. False where this cannot be known.
bool TopLevelStillCovers(const QWidget &window, const QRect &rootRect);

// Gives window a visual with an alpha channel; the window must still paint every pixel it shows
// opaque. Compositors that cannot tell the outline of such a window paint no shadow for it
// (xcompmgr -c, mutter, marco); without a compositor nothing changes. Call before the native
// window is made.
void UseVisualWithAlpha(QWidget &window);

// Asks compositing managers to paint no drop shadow for window and to show it fully opaque
// whether or not it is active: a shadow would fall through the see-through inside of the frame
// and darken what the user sees and captures, and a dimmed strip would not look as drawn. Call
// once the native window exists, before it is mapped; the request is repeated a few times in the
// first seconds. Without a window system, does nothing.
void AskCompositorsForNoShadow(QWidget &window);
