#include "platform/x11/XcbScreenGrabber.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/x11/XWaylandServer.h"
#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <cstring>

namespace {

QImage WhitePicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

QImage PastedOnWhite(const QImage &part, QPoint offset, QSize size) {
    QImage picture = WhitePicture(size);
    if (picture.isNull())
        return picture;
    const auto rowBytes = std::size_t(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(picture.scanLine(offset.y() + y) + std::size_t(offset.x()) * 4,
                    part.constScanLine(y), rowBytes);
    return picture;
}

xcb_connection_t *QtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Everything sent on Qt's own connection (unmapping a widget, painting) has been carried out
// once the server has answered a request sent after it.
void RoundTripOnQtConnection() {
    xcb_connection_t *c = QtConnection();
    if (!c)
        return;
    xcb_flush(c);
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

XcbScreenGrabber::XcbScreenGrabber(Transport preferred) : preferred_(preferred) {}

XcbScreenGrabber::~XcbScreenGrabber() = default;

QImage XcbScreenGrabber::Grab(const QRect &deviceRect) {
    Connect();
    auto part = reader_->ReadPartOnRoot(deviceRect);
    // The screen's layout may change between the size check and the read: one more try.
    if (part.failed && !reader_->IsBroken())
        part = reader_->ReadPartOnRoot(deviceRect);
    if (part.failed)
        throw EPlatformError(UserTexts::ScreenReadFailed());
    if (part.pixels.isNull())
        return WhitePicture(deviceRect.size());
    if (part.rect == deviceRect)
        return part.pixels;
    return PastedOnWhite(part.pixels, part.rect.topLeft() - deviceRect.topLeft(),
                         deviceRect.size());
}

void XcbScreenGrabber::SyncWithWindowSystem() {
    RoundTripOnQtConnection();
}

std::optional<QPoint> XcbScreenGrabber::WindowOrigin(WId window) {
    // Asked on Qt's own connection, after whatever it has sent: the window's place as the server
    // knows it now, in device pixels, whatever frame a window manager put around it.
    xcb_connection_t *c = QtConnection();
    if (!c || !window)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

std::optional<XcbScreenGrabber::Transport> XcbScreenGrabber::CurrentTransport() const {
    if (!reader_)
        return std::nullopt;
    return reader_->transport();
}

void XcbScreenGrabber::Connect() {
    if (reader_ && !reader_->IsBroken())
        return;
    reader_.reset();
    auto connection = XcbConnection::Open();
    if (!connection)
        throw EScreenUnreadable(UserTexts::ScreenNoServer());
    if (IsXWaylandServer(connection->get()))
        throw EScreenUnreadable(UserTexts::ScreenUnderXWayland());
    const int depth = connection->screen().root_depth;
    reader_ = XcbRootReader::Open(std::move(connection), preferred_);
    if (!reader_)
        throw EScreenUnreadable(UserTexts::ScreenDepthUnsupported(depth));
}
