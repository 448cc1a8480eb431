// On X11: the window type _NET_WM_WINDOW_TYPE_TOOLBAR first (a utility window may still be
// minimised and maximised under openbox, which ignores the Motif hints for both), and the states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER. Both are written on the still
// unmapped window; Qt keeps the atoms already on _NET_WM_STATE when it maps the window.
#include "platform/TornOffToolbar.h"

#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <xcb/xcb.h>

namespace {
xcb_atom_t Atom(xcb_connection_t *connection, const char *name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QList<xcb_atom_t> AtomList(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_ATOM, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

void SetAtomList(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                 const QList<xcb_atom_t> &atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.constData());
}
} // namespace

void MarkAsTornOffToolbar(QWidget &window) {
    // Other platforms (offscreen among them) may answer the X11 interface without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto id = xcb_window_t(window.winId());

    // The window manager takes the first type it knows; Qt's own types stay as fallbacks.
    const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    QList<xcb_atom_t> types = AtomList(connection, id, type);
    types.removeAll(toolbar);
    types.prepend(toolbar);
    SetAtomList(connection, id, type, types);

    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    QList<xcb_atom_t> states = AtomList(connection, id, state);
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        if (const xcb_atom_t atom = Atom(connection, name); !states.contains(atom))
            states.append(atom);
    SetAtomList(connection, id, state, states);
    xcb_flush(connection);
}
