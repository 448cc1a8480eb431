#include "platform/x11/XWaylandServer.h"

#include "platform/x11/XcbReply.h"

#include <string_view>
#include <xcb/xcb.h>

bool IsXWaylandServer(xcb_connection_t *connection) {
    // XWayland announces an extension of its own name.
    constexpr std::string_view kExtension = "XWAYLAND";
    XcbReply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, kExtension.size(), kExtension.data()),
        nullptr));
    if (extension && extension->present)
        return true;
    // Before that extension (XWayland 23.1) it made this atom of its own at start-up.
    constexpr std::string_view kAtom = "_XWAYLAND_ALLOW_COMMITS";
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, kAtom.size(), kAtom.data()), nullptr));
    return atom && atom->atom != XCB_ATOM_NONE;
}
