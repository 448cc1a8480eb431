/*
 * Turns a rectangle of the root window into an RGB32 picture. Open settles the pixel format and
 * the first transport; ReadPartOnRoot clips the wanted rectangle to the root window and passes it
 * to Read, which takes the shared or the copied path. Both paths check the server's reply against
 * the format, then meet in Picture, which wraps the received bytes or has them converted. A read
 * may change the remembered root size and the transport, with no lock around them, so reads on one
 * reader must not overlap.
 */
#include "platform/x11/XcbRootReader.h"

#include "platform/x11/OwningImage.h"
#include "platform/x11/XcbReply.h"

#include <algorithm>
#include <vector>
#include <xcb/shm.h>

namespace {

// Segments are handed over as file descriptors, which needs MIT-SHM 1.2.
bool ServerSharesMemory(xcb_connection_t *c) {
    // This answer is cached in the connection and belongs to it, so unlike the version reply below
    // it must not be freed.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    XcbReply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    // Version 1.1 fails both tests; 1.2 and 2.0 pass.
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 2));
}

constexpr uint32_t kAllPlanes = ~0u;

} // namespace

std::unique_ptr<XcbRootReader> XcbRootReader::Open(std::shared_ptr<XcbConnection> connection,
                                                   Transport preferred) {
    const auto format = FindRootPixelFormat(connection->setup(), connection->screen());
    if (!format)
        return nullptr;
    // The server is asked about shared memory only when the caller prefers it, which spares the
    // other case a round trip.
    const bool shared =
        preferred == Transport::SharedMemory && ServerSharesMemory(connection->get());
    return std::make_unique<XcbRootReader>(std::move(connection), *format,
                                           shared ? Transport::SharedMemory : Transport::GetImage);
}

// The root size is read through connection_ because the parameter has been moved from by then;
// this relies on connection_ being declared before rootSize_.
XcbRootReader::XcbRootReader(std::shared_ptr<XcbConnection> connection, RootPixelFormat format,
                             Transport transport)
    : connection_(std::move(connection)), format_(format), transport_(transport),
      rootSize_(connection_->screen().width_in_pixels, connection_->screen().height_in_pixels) {
    if (transport_ == Transport::SharedMemory)
        pool_ = std::make_shared<ShmSegmentPool>(connection_);
}

XcbRootReader::Part XcbRootReader::ReadPartOnRoot(const QRect &wanted) {
    xcb_connection_t *c = connection_->get();
    // The server refuses a rectangle that reaches off the root window, whose size changes with the
    // screen configuration. The size is asked for in the same round trip as the pixels: the one
    // known is right almost always, and a read that used an outdated one is repeated.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto geometryCookie = xcb_get_geometry(c, connection_->screen().root);
        // On a root 1920 pixels wide, a wanted rectangle at x 1800 that is 200 wide is cut to 120.
        const QRect onRoot = wanted & QRect(QPoint(0, 0), rootSize_);
        QImage pixels = onRoot.isEmpty() ? QImage() : Read(onRoot);
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookie, nullptr));
        if (!geometry)
            return {QRect(), QImage(), true};
        const QSize rootSize(geometry->width, geometry->height);
        // The size used for clipping was right, so the result stands. A rectangle wholly off the
        // root gives no pixels and is no failure; missing pixels for a non-empty one are.
        if (rootSize == rootSize_)
            return {onRoot, pixels, !onRoot.isEmpty() && pixels.isNull()};
        // The next attempt clips to this size. If the size has changed yet again by then, the read
        // is reported as failed, but the newest size is kept for the next call.
        rootSize_ = rootSize;
    }
    return {QRect(), QImage(), true};
}

QImage XcbRootReader::Read(const QRect &rect) {
    if (transport_ == Transport::SharedMemory) {
        if (auto lease =
                pool_->Acquire(std::size_t(format_.BytesPerLine(rect.width()) * rect.height())))
            return ReadShared(rect, std::move(lease));
        // The server offers the extension but cannot reach our memory (a remote server, say).
        transport_ = Transport::GetImage;
        // The switch lasts for the life of this reader: later reads go straight to GetImage, and
        // this one carries on there too.
        pool_.reset();
    }
    return ReadCopied(rect);
}

template <class Owner>
QImage XcbRootReader::Picture(Owner owner, uchar *bits, QSize size, qsizetype bytesPerLine) const {
    // On this path the owner is released when the call returns; only the in-place path below
    // passes it on to the picture.
    if (!format_.IsRgb32InPlace())
        return ConvertToRgb32(bits, size, bytesPerLine, format_, Colormap());
    MakeOpaqueRgb32(bits, size.width(), size.height(), bytesPerLine, format_);
    return ImageOwning(std::move(owner), bits, size, bytesPerLine, QImage::Format_RGB32);
}

QImage XcbRootReader::ReadShared(const QRect &rect, ShmSegmentPool::Lease lease) {
    xcb_connection_t *c = connection_->get();
    // The whole picture in one request into a segment that holds it all: the server serves other
    // clients between requests, so a picture read in parts could join two moments of the screen.
    const auto cookie =
        xcb_shm_get_image(c, connection_->screen().root, rect.x(), rect.y(), rect.width(),
                          rect.height(), kAllPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP, lease->id(), 0);
    // The error is filled in by the reply call, so its owner can only be made after that call; it
    // then frees the error on every return.
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &error));
    XcbReply<xcb_generic_error_t> errorOwner(error);
    const qsizetype bytesPerLine = format_.BytesPerLine(rect.width());
    // Fewer bytes than the picture needs would leave rows unfilled: with 400 bytes per line and 50
    // rows, anything under 20000 is refused. A depth other than the format's would make the pixels
    // misread.
    if (!reply || reply->depth != format_.depth || reply->size < bytesPerLine * rect.height())
        return QImage();
    // Fetched before the lease is moved: within one call the order in which arguments are
    // evaluated is not fixed.
    uchar *bits = lease->data();
    return Picture(std::move(lease), bits, rect.size(), bytesPerLine);
}

QImage XcbRootReader::ReadCopied(const QRect &rect) {
    xcb_connection_t *c = connection_->get();
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->screen().root,
                                      rect.x(), rect.y(), rect.width(), rect.height(), kAllPlanes);
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &error));
    XcbReply<xcb_generic_error_t> errorOwner(error);
    const qsizetype bytesPerLine = format_.BytesPerLine(rect.width());
    if (!reply || reply->depth != format_.depth ||
        xcb_get_image_data_length(reply.get()) < bytesPerLine * rect.height())
        return QImage();
    // The pixels lie inside the reply itself, so the reply becomes the owner. The pointer is taken
    // first, as the reply is moved from in the next call.
    uchar *bits = xcb_get_image_data(reply.get());
    return Picture(std::move(reply), bits, rect.size(), bytesPerLine);
}

QVector<QRgb> XcbRootReader::Colormap() const {
    if (format_.trueColour)
        return {};
    xcb_connection_t *c = connection_->get();
    // One entry for each pixel value: 16 at depth 4, 256 at depth 8, and no more than 256 at
    // greater depths.
    std::vector<uint32_t> pixels(std::size_t(1) << std::min<int>(format_.depth, 8));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i);
    XcbReply<xcb_query_colors_reply_t> reply(
        xcb_query_colors_reply(c,
                               xcb_query_colors(c, connection_->screen().default_colormap,
                                                uint32_t(pixels.size()), pixels.data()),
                               nullptr));
    if (!reply)
        return {};
    // Scales 16 bits to 8 with rounding: 65535 gives 255 and 32768 gives 128. The largest product,
    // 65535 * 255, fits in 32 bits.
    const auto to8 = [](uint16_t v) { return (uint32_t(v) * 255 + 32767) / 65535; };
    QVector<QRgb> colours;
    const xcb_rgb_t *rgb = xcb_query_colors_colors(reply.get());
    // The colours come in the order of the request, where entry i asked for pixel value i, so the
    // index in the result is the pixel value.
    for (int i = 0; i < xcb_query_colors_colors_length(reply.get()); ++i)
        colours.push_back(
            qRgb(int(to8(rgb[i].red)), int(to8(rgb[i].green)), int(to8(rgb[i].blue))));
    return colours;
}
