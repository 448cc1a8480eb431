#include "platform/ScreenDrawingWatch.h"

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *QtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A DAMAGE object on the root window, on a connection of its own so that Qt's event reader does
// not take its events. Without a compositor all windows are drawn into the screen itself, so the
// root's damage holds every window's drawing, the server's background painting included.
class XcbScreenDrawingWatch final : public ScreenDrawingWatch {
public:
    XcbScreenDrawingWatch(std::shared_ptr<XcbConnection> connection, uint8_t firstEvent)
        : connection_(std::move(connection)), firstEvent_(firstEvent) {
        xcb_connection_t *c = connection_->get();
        damage_ = xcb_generate_id(c);
        xcb_damage_create(c, damage_, connection_->screen().root,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(c);
    }

    ~XcbScreenDrawingWatch() override {
        xcb_damage_destroy(connection_->get(), damage_);
        xcb_flush(connection_->get());
    }

    std::vector<QRect> DrawnSince() override {
        xcb_connection_t *c = connection_->get();
        // A round trip: every event the server made before it answers is queued before the
        // answer.
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::vector<QRect> drawn;
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(c)}) {
            if ((event->response_type & 0x7f) != firstEvent_ + XCB_DAMAGE_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<const xcb_damage_notify_event_t *>(event.get());
            drawn.emplace_back(notify->geometry.x + notify->area.x,
                               notify->geometry.y + notify->area.y, notify->area.width,
                               notify->area.height);
        }
        return drawn;
    }

private:
    std::shared_ptr<XcbConnection> connection_;
    uint8_t firstEvent_;
    xcb_damage_damage_t damage_ = XCB_NONE;
};

} // namespace

std::unique_ptr<ScreenDrawingWatch> WatchScreenDrawing() {
    // A session whose screen is not X11's (Wayland) draws windows the X server never sees.
    if (!QtConnection())
        return nullptr;
    std::shared_ptr<XcbConnection> connection = XcbConnection::Open();
    if (!connection)
        return nullptr;
    xcb_connection_t *c = connection->get();
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (!extension || !extension->present)
        return nullptr;
    XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    if (!version)
        return nullptr;
    return std::make_unique<XcbScreenDrawingWatch>(std::move(connection), extension->first_event);
}
