// On X11 a window asks to be left out of taskbars and pagers with two _NET_WM_STATE atoms. Qt
// merges the atoms already on the property with its own when it maps the window, so writing them
// on the still unmapped window is enough.
#include "platform/TaskbarHints.h"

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
} // namespace

void KeepOffTaskbar(QWidget &window) {
    // Other platforms (offscreen among them) may answer the X11 interface without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE)
        return;

    QList<xcb_atom_t> atoms;
    const XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(current.get()));
        atoms =
            QList<xcb_atom_t>(values, values + xcb_get_property_value_length(current.get()) / 4);
    }
    for (const xcb_atom_t atom : wanted)
        if (atom != XCB_ATOM_NONE && !atoms.contains(atom))
            atoms.append(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.constData());
    xcb_flush(connection);
}
