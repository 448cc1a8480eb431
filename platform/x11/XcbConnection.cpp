#include "platform/x11/XcbConnection.h"

std::shared_ptr<XcbConnection> XcbConnection::Open() {
    int screenNumber = 0;
    // xcb_connect hands back a connection object even when it fails; it must still be freed.
    Handle handle(xcb_connect(nullptr, &screenNumber));
    if (!handle || xcb_connection_has_error(handle.get()))
        return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(handle.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return nullptr;
    const xcb_screen_t &screen = *screens.data;
    return std::make_shared<XcbConnection>(std::move(handle), screen);
}

XcbConnection::XcbConnection(Handle handle, const xcb_screen_t &screen)
    : handle_(std::move(handle)), screen_(screen) {}
