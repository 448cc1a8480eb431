#include "platform/WindowManager.h"

#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <string_view>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *QtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t *c, std::string_view name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t Root(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

bool WindowManagerRunning() {
    xcb_connection_t *c = QtConnection();
    if (!c)
        return true;
    // Every window manager owns the WM_Sn selection of the screen it manages.
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "WM_S0")), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool WindowManagerMaximises() {
    xcb_connection_t *c = QtConnection();
    if (!c)
        return true;
    if (!WindowManagerRunning())
        return false;
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    const xcb_atom_t maximised = Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, Root(c), supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == maximised)
            return true;
    }
    return false;
}
