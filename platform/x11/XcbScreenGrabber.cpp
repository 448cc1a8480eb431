#include "platform/x11/XcbScreenGrabber.h"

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

// Everything sent on Qt's own connection (unmapping a widget, painting) has been carried out
// once the server has answered a request sent after it.
void RoundTripOnQtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    xcb_flush(c);
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

XcbScreenGrabber::XcbScreenGrabber(Transport preferred) : preferred_(preferred) {}

XcbScreenGrabber::~XcbScreenGrabber() = default;

QImage XcbScreenGrabber::Grab(const QRect &deviceRect) {
    if (!Connect())
        return WhitePicture(deviceRect.size());
    const auto part = reader_->ReadPartOnRoot(deviceRect);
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

std::optional<XcbScreenGrabber::Transport> XcbScreenGrabber::CurrentTransport() const {
    if (!reader_)
        return std::nullopt;
    return reader_->transport();
}

bool XcbScreenGrabber::Connect() {
    if (!reader_ || reader_->IsBroken())
        reader_ = XcbRootReader::Open(preferred_);
    return reader_ != nullptr;
}

std::unique_ptr<ScreenGrabber> CreateScreenGrabber() {
    return std::make_unique<XcbScreenGrabber>();
}
