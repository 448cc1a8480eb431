#pragma once

#include <xcb/xcb.h>

// True when the X server is XWayland, the X server of a Wayland session: it can only show the
// pixels of its own X clients, and reads of anything else come back black.
bool IsXWaylandServer(xcb_connection_t *connection);
