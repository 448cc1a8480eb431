// The pixels of a screen cast's frame as PipeWire hands them over: rows with padding, four byte
// orders, a crop, and buffers that are shorter than the frame claims.
#include "platform/pipewire/PixelRows.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// A 5 × 3 frame, 24 bytes a row (4 of padding), each pixel's bytes in memory order with a fourth
// byte that is not 255, as an XRGB buffer's padding often is.
QByteArray Frame() {
    QByteArray bytes(24 * 3, char(0x77));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            char *pixel = bytes.data() + y * 24 + x * 4;
            pixel[0] = char(10 * x + y);
            pixel[1] = char(100 + x);
            pixel[2] = char(200 + y);
            pixel[3] = 0;
        }
    return bytes;
}

TEST(CopyStreamPixels, ReadsEachByteOrderOpaqueAndCropped) {
    const QByteArray frame = Frame();
    const auto *data = reinterpret_cast<const unsigned char *>(frame.constData());
    for (const auto layout : {StreamPixelLayout::BlueFirst, StreamPixelLayout::RedFirst}) {
        const QImage picture =
            CopyStreamPixels(data, std::size_t(frame.size()), 5, 3, 24, QRect(1, 1, 3, 2), layout);
        ASSERT_EQ(picture.size(), QSize(3, 2));
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const int first = 10 * (x + 1) + (y + 1), third = 200 + (y + 1);
                const QRgb expected = layout == StreamPixelLayout::BlueFirst
                                          ? qRgb(third, 100 + x + 1, first)
                                          : qRgb(first, 100 + x + 1, third);
                EXPECT_EQ(picture.pixel(x, y), expected) << x << "," << y;
                EXPECT_EQ(qAlpha(picture.pixel(x, y)), 255);
            }
    }
}

TEST(CopyStreamPixels, NothingFromACropOutsideTheFrameOrABufferTooShort) {
    const QByteArray frame = Frame();
    const auto *data = reinterpret_cast<const unsigned char *>(frame.constData());
    const auto copy = [&](std::size_t size, int stride, QRect crop) {
        return CopyStreamPixels(data, size, 5, 3, stride, crop, StreamPixelLayout::BlueFirst);
    };
    const std::size_t size = std::size_t(frame.size());
    EXPECT_TRUE(copy(size, 24, QRect(3, 0, 3, 3)).isNull());
    EXPECT_TRUE(copy(size, 24, QRect()).isNull());
    EXPECT_TRUE(copy(size, 16, QRect(0, 0, 5, 3)).isNull()); // rows shorter than their pixels
    // The last row needs only its pixels, not its padding; one byte less is too short.
    const std::size_t needed = 24 * 2 + 20;
    EXPECT_FALSE(copy(needed, 24, QRect(0, 0, 5, 3)).isNull());
    EXPECT_TRUE(copy(needed - 1, 24, QRect(0, 0, 5, 3)).isNull());
}

} // namespace
