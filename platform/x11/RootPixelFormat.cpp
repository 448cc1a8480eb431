/*
 * Works out how the root window's pixels are laid out and turns fetched ones into RGB32.
 * FindRootPixelFormat combines the root visual (channel masks or colormap use) with the pixmap
 * format for the root depth (bits per pixel, line padding) and rejects what the loops here cannot
 * read. The result steers the rest: BytesPerLine gives the line length, and IsRgb32InPlace tells
 * whether MakeOpaqueRgb32 can patch the fetched buffer or ConvertToRgb32 has to build a new
 * picture.
 */
#include "platform/x11/RootPixelFormat.h"

#include <QtEndian>
#include <bit>
#include <vector>

namespace {

const xcb_visualtype_t *FindRootVisual(const xcb_screen_t &screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != screen.root_depth)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen.root_visual)
                return visuals.data;
        }
    }
    return nullptr;
}

// Depth counts the meaningful bits, while the format tells the bits stored: depth 24 often comes
// in 32 bits per pixel.
const xcb_format_t *FindPixmapFormat(const xcb_setup_t &setup, uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(&setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data;
    }
    return nullptr;
}

constexpr quint32 kOpaque = 0xff000000u;

// Plain loops over whole words, which the compiler turns into vector code.
void SetOpaque(quint32 *row, int width) {
    for (int x = 0; x < width; ++x)
        row[x] |= kOpaque;
}

// The swap must come first: until then the unused byte is the lowest one, and an opaque top byte
// set earlier would end up in blue. 0x33221100 becomes 0x00112233, then 0xff112233.
void SwapAndSetOpaque(quint32 *row, int width) {
    for (int x = 0; x < width; ++x)
        row[x] = qbswap(row[x]) | kOpaque;
}

// Eight-bit values of every value a channel under `mask` can take, nearest rounding.
struct Channel {
    int shift = 0;
    quint32 max = 0;
    std::vector<uchar> eightBit;

    explicit Channel(quint32 mask) {
        // An empty mask leaves max at 0, for which the call operator returns 0 without touching
        // the table; going on would divide by zero.
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        // Channels wider than 16 bits are cut to their top 16 to keep the table small.
        while (max > 0xffffu) {
            max >>= 1;
            ++shift;
        }
        eightBit.resize(max + 1);
        // For a 5-bit mask 0xf800, shift is 11 and max 31; adding max / 2 rounds, so 16 becomes
        // (4080 + 15) / 31 = 132.
        for (quint32 v = 0; v <= max; ++v)
            eightBit[v] = uchar((quint64(v) * 255 + max / 2) / max);
    }
    quint32 operator()(quint32 pixel) const {
        return max == 0 ? 0 : eightBit[(pixel >> shift) & max];
    }
};

// Starts from the most significant byte, whichever end it is at: bytes 0x34 0x12 give 0x1234 from
// a little-endian server and 0x3412 from a big-endian one. Reading byte by byte needs no alignment
// and also handles 3-byte pixels.
quint32 LoadPixel(const uchar *p, int bytes, bool serverLittleEndian) {
    quint32 value = 0;
    if (serverLittleEndian) {
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | p[i];
    } else {
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | p[i];
    }
    return value;
}

} // namespace

qsizetype RootPixelFormat::BytesPerLine(int width) const {
    const qsizetype bits = qsizetype(width) * bitsPerPixel;
    // Rounds up to whole padding units: 5 pixels of 24 bits are 120 bits, which a 32-bit pad
    // extends to 128, or 16 bytes.
    return (bits + scanlinePadBits - 1) / scanlinePadBits * scanlinePadBits / 8;
}

bool RootPixelFormat::IsRgb32InPlace() const {
    return trueColour && bitsPerPixel == 32 && redMask == 0xff0000u && greenMask == 0xff00u &&
           blueMask == 0xffu && scanlinePadBits % 32 == 0;
}

std::optional<RootPixelFormat> FindRootPixelFormat(const xcb_setup_t &setup,
                                                   const xcb_screen_t &screen) {
    const xcb_visualtype_t *visual = FindRootVisual(screen);
    const xcb_format_t *pixmap = FindPixmapFormat(setup, screen.root_depth);
    if (!visual || !pixmap)
        return std::nullopt;
    const int bpp = pixmap->bits_per_pixel;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    // BytesPerLine divides by the pad and returns whole bytes, so zero and fractions of a byte are
    // refused.
    if (pixmap->scanline_pad < 8 || pixmap->scanline_pad % 8 != 0)
        return std::nullopt;
    RootPixelFormat format;
    format.depth = screen.root_depth;
    format.bitsPerPixel = bpp;
    format.scanlinePadBits = pixmap->scanline_pad;
    const bool serverLittleEndian = setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    format.swapBytes = serverLittleEndian != (std::endian::native == std::endian::little);
    switch (visual->_class) {
    case XCB_VISUAL_CLASS_TRUE_COLOR:
        format.redMask = visual->red_mask;
        format.greenMask = visual->green_mask;
        format.blueMask = visual->blue_mask;
        return format;
    // Pixels are indexes into the colormap; for the static classes it cannot change, for the
    // others it is asked for at each read.
    case XCB_VISUAL_CLASS_PSEUDO_COLOR:
    case XCB_VISUAL_CLASS_STATIC_COLOR:
    case XCB_VISUAL_CLASS_GRAY_SCALE:
    case XCB_VISUAL_CLASS_STATIC_GRAY:
        // ConvertToRgb32 reads each index as a single byte.
        if (bpp != 8)
            return std::nullopt;
        format.trueColour = false;
        format.redMask = format.greenMask = format.blueMask = 0;
        return format;
    default:
        // DirectColor pixels index a separate colormap per channel.
        return std::nullopt;
    }
}

void MakeOpaqueRgb32(uchar *bits, int width, int height, qsizetype bytesPerLine,
                     const RootPixelFormat &format) {
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(bits + y * bytesPerLine);
        if (format.swapBytes)
            SwapAndSetOpaque(row, width);
        else
            SetOpaque(row, width);
    }
}

QImage ConvertToRgb32(const uchar *bits, QSize size, qsizetype bytesPerLine,
                      const RootPixelFormat &format, const QVector<QRgb> &colormap) {
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    const int bytes = format.bitsPerPixel / 8;
    // Recovers the server's byte order from swapBytes, reversing the comparison made in
    // FindRootPixelFormat.
    const bool serverLittleEndian =
        format.swapBytes != (std::endian::native == std::endian::little);
    if (!format.trueColour) {
        for (int y = 0; y < size.height(); ++y) {
            const uchar *in = bits + y * bytesPerLine;
            auto *out = reinterpret_cast<quint32 *>(picture.scanLine(y));
            // An index beyond the colormap, as with the empty default, becomes opaque black
            // instead of reading past the end.
            for (int x = 0; x < size.width(); ++x)
                out[x] = kOpaque | (in[x] < colormap.size() ? colormap[in[x]] : 0u);
        }
        return picture;
    }
    const Channel red(format.redMask), green(format.greenMask), blue(format.blueMask);
    for (int y = 0; y < size.height(); ++y) {
        const uchar *in = bits + y * bytesPerLine;
        auto *out = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 pixel = LoadPixel(in + x * bytes, bytes, serverLittleEndian);
            // With masks 0xf800, 0x7e0 and 0x1f, pixel 0xf81f gives red 255, green 0 and blue 255:
            // 0xffff00ff.
            out[x] = kOpaque | red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
        }
    }
    return picture;
}
