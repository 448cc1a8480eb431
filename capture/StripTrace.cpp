/*
 * Looks for leftovers of the strip by comparing two pictures pixel by pixel over their common
 * area, walking it in tiles from left to right. The most frequent colour of the look is taken as
 * background first, because each tile's verdict depends on telling drawing from background. The
 * first tile that shows enough of the drawing ends the search, while a matching plain tile is only
 * remembered, since a later tile may still give the stronger answer.
 */
#include "capture/StripTrace.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr QRgb kColourBits = 0x00ffffff;
// Fewer drawn pixels than this and a tile is plain background.
constexpr int kMinDrawnPixels = 16;

QImage AsRgb32(const QImage &picture) {
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

// The colour most pixels of the look have: the strip's background.
QRgb BackgroundOf(const QImage &look, int width, int height) {
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(look.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ++counts[row[x] & kColourBits];
    }
    // The map must hold at least one colour, as the end iterator cannot be dereferenced; the
    // caller has already returned for a zero width or height.
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

struct TileCount {
    int pixels = 0;
    int matching = 0;
    int drawn = 0;
    int drawnMatching = 0;
};

} // namespace

StripTrace FindStripTrace(const QImage &screenIn, const QImage &lookIn) {
    const QImage screen = AsRgb32(screenIn);
    const QImage look = AsRgb32(lookIn);
    const int width = std::min(screen.width(), look.width());
    const int height = std::min(screen.height(), look.height());
    if (width <= 0 || height <= 0)
        return StripTrace::None;

    const QRgb background = BackgroundOf(look, width, height);
    // A 200 x 24 strip gives tiles 24 wide, the last one covering only columns 192 to 199.
    const int tileWidth = std::max(height, 8);
    bool plainMatch = false;
    for (int left = 0; left < width; left += tileWidth) {
        const int right = std::min(width, left + tileWidth);
        TileCount tile;
        for (int y = 0; y < height; ++y) {
            const auto *seen = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            const auto *drawn = reinterpret_cast<const QRgb *>(look.constScanLine(y));
            for (int x = left; x < right; ++x) {
                const QRgb expected = drawn[x] & kColourBits;
                const bool same = (seen[x] & kColourBits) == expected;
                ++tile.pixels;
                tile.matching += same;
                if (expected != background) {
                    ++tile.drawn;
                    tile.drawnMatching += same;
                }
            }
        }
        // In a 24 x 24 tile (576 pixels) with 100 drawn ones, 50 drawn matches and 288 matches
        // overall are needed. With fewer than 16 drawn pixels the tile counts as plain and needs
        // 565 matches, so at most 11 pixels may differ.
        if (tile.drawn >= kMinDrawnPixels) {
            if (2 * tile.drawnMatching >= tile.drawn && 2 * tile.matching >= tile.pixels)
                return StripTrace::Visible;
        } else if (tile.matching * 100 >= tile.pixels * 98) {
            plainMatch = true;
        }
    }
    return plainMatch ? StripTrace::PlainOnly : StripTrace::None;
}
