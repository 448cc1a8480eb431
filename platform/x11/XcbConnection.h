#pragma once

#include <memory>
#include <xcb/xcb.h>

// A private connection to the X server named by $DISPLAY, with the screen it names.
class XcbConnection {
public:
    struct Disconnect {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };
    using Handle = std::unique_ptr<xcb_connection_t, Disconnect>;

    // nullptr when no server can be reached.
    static std::shared_ptr<XcbConnection> Open();

    XcbConnection(Handle handle, const xcb_screen_t &screen);

    xcb_connection_t *get() const { return handle_.get(); }
    const xcb_setup_t &setup() const { return *xcb_get_setup(handle_.get()); }
    const xcb_screen_t &screen() const { return screen_; }
    // A connection that has failed once stays unusable.
    bool IsBroken() const { return xcb_connection_has_error(handle_.get()) != 0; }

private:
    Handle handle_;
    const xcb_screen_t &screen_;
};
