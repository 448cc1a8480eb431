/*
 * Routes screen grabs to the X11 grabber or to the portal one, according to what UnderXWayland
 * finds. That method opens a connection on first use and keeps its answer until the connection
 * breaks. Window positions and syncing go to the X11 grabber in both cases.
 */
#include "platform/x11/SessionScreenGrabber.h"

#include "platform/portal/PortalScreenGrabber.h"
#include "platform/x11/XWaylandServer.h"
#include "platform/x11/XcbReply.h"

// x11_ is declared before portal_, so it is already built when passed on here and outlives the
// portal grabber.
SessionScreenGrabber::SessionScreenGrabber()
    : portal_(std::make_unique<PortalScreenGrabber>([this] { return RootSize(); }, x11_)) {}

SessionScreenGrabber::~SessionScreenGrabber() = default;

QImage SessionScreenGrabber::Grab(const QRect &deviceRect) {
    // Without a server the X11 grabber says so.
    return UnderXWayland() ? portal_->Grab(deviceRect) : x11_.Grab(deviceRect);
}

void SessionScreenGrabber::SyncWithWindowSystem() {
    x11_.SyncWithWindowSystem();
}

std::optional<QPoint> SessionScreenGrabber::WindowOrigin(WId window) {
    // Under XWayland too, an X11 window's place on the root is its place in the layout.
    return x11_.WindowOrigin(window);
}

void SessionScreenGrabber::RunStarted(std::chrono::milliseconds interval,
                                      const QString &settingsFile) {
    if (UnderXWayland())
        portal_->RunStarted(interval, settingsFile);
}

void SessionScreenGrabber::RunEnded() {
    // Passed on without asking UnderXWayland, so ending a run does not open a connection here.
    portal_->RunEnded();
}

std::optional<std::chrono::milliseconds> SessionScreenGrabber::RunFallsBehind() const {
    return portal_->RunFallsBehind();
}

bool SessionScreenGrabber::RunStreamOpening() const {
    return portal_->RunStreamOpening();
}

void SessionScreenGrabber::PrepareGrab(std::function<void(std::exception_ptr)> ready) {
    // With the X11 grabber there is nothing to prepare: ready runs before this returns, with a
    // null exception pointer for success.
    if (UnderXWayland())
        portal_->PrepareGrab(std::move(ready));
    else
        ready(nullptr);
}

bool SessionScreenGrabber::UnderXWayland() {
    // A failed open leaves connection_ null and the answer false, so the next call tries again.
    if (!connection_ || connection_->IsBroken()) {
        connection_ = XcbConnection::Open();
        xwayland_ = connection_ && IsXWaylandServer(connection_->get());
    }
    return xwayland_;
}

// Needs a non-null connection_, which holds once UnderXWayland has returned true.
QSize SessionScreenGrabber::RootSize() {
    // Asked anew each time: outputs come and go, and the root follows the layout.
    xcb_connection_t *c = connection_->get();
    const xcb_window_t root = connection_->screen().root;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry)
        return {};
    return QSize(geometry->width, geometry->height);
}

std::unique_ptr<ScreenGrabber> CreateScreenGrabber() {
    return std::make_unique<SessionScreenGrabber>();
}
