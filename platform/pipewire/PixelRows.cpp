/*
 * Copies the cropped part of a raw 32-bit frame into a picture of its own, after checking that
 * every byte it will read lies within the given size.
 */
#include "platform/pipewire/PixelRows.h"

#include <cstring>

QImage CopyStreamPixels(const unsigned char *data, std::size_t size, int width, int height,
                        int stride, QRect crop, StreamPixelLayout layout) {
    if (!data || width <= 0 || height <= 0 || stride < width * 4 || crop.isEmpty() ||
        !QRect(0, 0, width, height).contains(crop))
        return {};
    // The last row counts only up to the crop's right edge, as its padding may be absent: a 2 × 2
    // crop at the origin with stride 16 needs 1 × 16 + 2 × 4 = 24 bytes.
    const std::size_t needed =
        std::size_t(crop.bottom()) * std::size_t(stride) + std::size_t(crop.right() + 1) * 4;
    if (needed > size)
        return {};
    QImage picture(crop.size(), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    for (int y = 0; y < crop.height(); ++y) {
        const unsigned char *from =
            data + std::size_t(crop.top() + y) * std::size_t(stride) + std::size_t(crop.left()) * 4;
        auto *to = reinterpret_cast<std::uint32_t *>(picture.scanLine(y));
        for (int x = 0; x < crop.width(); ++x, from += 4) {
            const std::uint32_t first = from[0], third = from[2];
            const std::uint32_t red = layout == StreamPixelLayout::RedFirst ? first : third;
            const std::uint32_t blue = layout == StreamPixelLayout::RedFirst ? third : first;
            // For RedFirst the bytes 10 20 30 (hex) become 0xff102030, for BlueFirst 0xff302010.
            to[x] = 0xff000000u | red << 16 | std::uint32_t(from[1]) << 8 | blue;
        }
    }
    return picture;
}
