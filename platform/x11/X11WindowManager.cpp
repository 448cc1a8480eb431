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

// The window a property of type WINDOW names, or none.
xcb_window_t WindowProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// The root's _NET_SUPPORTING_WM_CHECK names a window that names itself the same way. A window
// manager that died leaves the root's property behind with its window gone (or its id reused
// by a window without the property), so only the pair counts.
bool SupportingWmCheckAlive(xcb_connection_t *c) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t child = WindowProperty(c, Root(c), check);
    return child != XCB_WINDOW_NONE && WindowProperty(c, child, check) == child;
}

} // namespace

bool WindowManagerRunning() {
    xcb_connection_t *c = QtConnection();
    if (!c)
        return true;
    // Most window managers own the WM_Sn selection of the screen they manage; some (fluxbox,
    // awesome) only announce themselves by the EWMH check window.
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "WM_S0")), nullptr));
    return (owner && owner->owner != XCB_WINDOW_NONE) || SupportingWmCheckAlive(c);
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

namespace {

bool HasProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

} // namespace

bool WindowManagerTiles(unsigned long window) {
    xcb_connection_t *c = QtConnection();
    // Only i3 names its IPC socket on the root window.
    if (!c || !window || !HasProperty(c, Root(c), Atom(c, "I3_SOCKET_PATH")))
        return false;
    // i3 marks every window it lets float; any other window it tiles.
    return !HasProperty(c, xcb_window_t(window), Atom(c, "I3_FLOATING_WINDOW"));
}
