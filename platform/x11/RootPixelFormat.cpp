#include "platform/x11/RootPixelFormat.h"

#include <QtEndian>
#include <bit>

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

void SwapAndSetOpaque(quint32 *row, int width) {
    for (int x = 0; x < width; ++x)
        row[x] = qbswap(row[x]) | kOpaque;
}

} // namespace

qsizetype RootPixelFormat::BytesPerLine(int width) const {
    const qsizetype bits = qsizetype(width) * 32;
    return (bits + scanlinePadBits - 1) / scanlinePadBits * scanlinePadBits / 8;
}

std::optional<RootPixelFormat> FindRootPixelFormat(const xcb_setup_t &setup,
                                                   const xcb_screen_t &screen) {
    const xcb_visualtype_t *visual = FindRootVisual(screen);
    const xcb_format_t *pixmap = FindPixmapFormat(setup, screen.root_depth);
    if (!visual || !pixmap)
        return std::nullopt;
    // DirectColor pixels are colormap indexes, not colours.
    const bool trueColour = visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR;
    const bool rgb888 = visual->red_mask == 0xff0000u && visual->green_mask == 0xff00u &&
                        visual->blue_mask == 0xffu;
    const bool padded = pixmap->scanline_pad >= 32 && pixmap->scanline_pad % 32 == 0;
    if (!trueColour || !rgb888 || pixmap->bits_per_pixel != 32 || !padded)
        return std::nullopt;
    const bool serverLittleEndian = setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const bool hostLittleEndian = std::endian::native == std::endian::little;
    return RootPixelFormat{screen.root_depth, pixmap->scanline_pad,
                           serverLittleEndian != hostLittleEndian};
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
