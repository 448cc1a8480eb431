#pragma once

#include <QImage>
#include <cstdint>

// A picture's pixels as 32-bit words 0xXXRRGGBB, the top byte ignored (B, G, R, X in memory on a
// little-endian machine). Pictures that already are such words (RGB32, ARGB32, premultiplied
// ARGB32) are read in place, sharing the picture's data; others are converted once.
class XrgbPixels {
public:
    explicit XrgbPixels(const QImage &picture);

    static bool ReadsInPlace(QImage::Format format);

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool IsEmpty() const { return image_.isNull() || Width() == 0 || Height() == 0; }
    qsizetype BytesPerLine() const { return image_.bytesPerLine(); }
    const uint32_t *Row(int y) const {
        return reinterpret_cast<const uint32_t *>(image_.constScanLine(y));
    }

private:
    QImage image_;
};
