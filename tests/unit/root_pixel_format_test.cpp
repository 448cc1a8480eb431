/*
 * Checks how raw pixels from an X server become opaque 32-bit RGB. One path fixes 32-bit pixels in
 * place, the other converts differing layouts and colormapped pixels into a new QImage. Each test
 * fills a RootPixelFormat, which steers both paths, and hands it over with bytes written out in
 * server order. Whether bytes are swapped is worked out from the machine running the test, so the
 * expectations hold on hosts of either byte order.
 */
#include "platform/x11/RootPixelFormat.h"

#include <array>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Pixels as the server stores them: 0x00336699 in its byte order, then the same with a stray top
// byte. Read on this machine they must come out as opaque 0xff336699 and 0xff123456.
TEST(MakeOpaqueRgb32, ConvertsEitherServerByteOrderToOpaqueHostPixels) {
    const struct {
        bool serverLittleEndian;
        std::array<uchar, 8> stored;
    } cases[] = {
        {true, {0x99, 0x66, 0x33, 0x00, 0x56, 0x34, 0x12, 0x7f}},
        {false, {0x00, 0x33, 0x66, 0x99, 0x7f, 0x12, 0x34, 0x56}},
    };
    const bool hostLittleEndian = std::endian::native == std::endian::little;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverLittleEndian ? "LSB first" : "MSB first");
        RootPixelFormat format;
        // Swapping is needed just when the two orders differ: a little-endian host swaps the
        // MSB-first row and leaves the other as it is.
        format.swapBytes = c.serverLittleEndian != hostLittleEndian;
        // The conversion overwrites its input, so it gets a copy, aligned for access as 32-bit
        // pixels.
        alignas(4) std::array<uchar, 8> bits = c.stored;
        // Two pixels in one row of 8 bytes.
        MakeOpaqueRgb32(bits.data(), 2, 1, 8, format);
        quint32 pixels[2];
        std::memcpy(pixels, bits.data(), 8);
        EXPECT_EQ(pixels[0], 0xff336699u);
        EXPECT_EQ(pixels[1], 0xff123456u);
    }
}

// Three 32-bit pixels take 96 bits, which is 12 bytes at a pad of 32 but rounds up to 128 bits, or
// 16 bytes, at a pad of 64. Four pixels fill those 128 bits exactly and gain no padding.
TEST(RootPixelFormat, RowsArePaddedToTheScanlinePad) {
    RootPixelFormat format;
    format.scanlinePadBits = 32;
    EXPECT_EQ(format.BytesPerLine(3), 12);
    format.scanlinePadBits = 64;
    EXPECT_EQ(format.BytesPerLine(3), 16);
    EXPECT_EQ(format.BytesPerLine(4), 16);
}

// Pixels of other layouts, as the server stores them, and what each must become: every channel
// scaled to the nearest eight-bit value.
TEST(ConvertToRgb32, ScalesEveryChannelOfEveryLayoutToTheNearestEightBitValue) {
    const bool hostLittleEndian = std::endian::native == std::endian::little;
    const struct {
        const char *name;
        int bitsPerPixel;
        quint32 red, green, blue;
        bool serverLittleEndian;
        std::vector<uchar> stored;
        // Worked for the last 5-6-5 pixel, 0x8410: red 16 gives 131.6 and so 0x84, green 32 gives
        // 129.5 and so 0x82, blue equals red.
        std::vector<quint32> expected;
    } cases[] = {
        // 5-6-5: full channels, the smallest steps, and the middle (16 of 31 is 131.6, 32 of 63
        // is 129.5).
        {"16 bits, LSB first",
         16,
         0xf800,
         0x07e0,
         0x001f,
         true,
         {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0x41, 0x08, 0x10, 0x84},
         {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff080808, 0xff848284}},
        {"16 bits, MSB first",
         16,
         0xf800,
         0x07e0,
         0x001f,
         false,
         {0xf8, 0x00, 0x07, 0xe0, 0x00, 0x1f, 0x08, 0x41, 0x84, 0x10},
         {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff080808, 0xff848284}},
        // 10 bits a channel: 1023 is 255, 512 is 127.6, 3 is 0.75.
        {"30 bits",
         32,
         0x3ff00000,
         0x000ffc00,
         0x000003ff,
         true,
         {0x03, 0x00, 0xf8, 0x3f, 0x00, 0x00, 0x00, 0x00},
         {0xffff8001, 0xff000000}},
        {"24 bits packed, MSB first",
         24,
         0xff0000,
         0xff00,
         0xff,
         false,
         {0x12, 0x34, 0x56, 0xab, 0xcd, 0xef},
         {0xff123456, 0xffabcdef}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RootPixelFormat format;
        format.bitsPerPixel = c.bitsPerPixel;
        format.redMask = c.red;
        format.greenMask = c.green;
        format.blueMask = c.blue;
        format.swapBytes = c.serverLittleEndian != hostLittleEndian;
        // The 30-bit layout also has 32 bits a pixel, so the masks must be what keeps it off the
        // in-place path.
        ASSERT_FALSE(format.IsRgb32InPlace());
        const int width = int(c.expected.size());
        // The picture is one row high, so all the stored bytes together are its line length.
        const QImage picture =
            ConvertToRgb32(c.stored.data(), QSize(width, 1), qsizetype(c.stored.size()), format);
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(picture.pixel(x, 0), c.expected[std::size_t(x)]) << "pixel " << x;
    }
}

TEST(ConvertToRgb32, ColormappedPixelsTakeTheirColoursFromTheColormap) {
    RootPixelFormat format;
    format.depth = 8;
    format.bitsPerPixel = 8;
    // With this off, a stored byte is an index into the colormap and the channel masks play no
    // part.
    format.trueColour = false;
    const QVector<QRgb> colormap{qRgb(0, 0, 0), qRgb(10, 20, 30), qRgb(255, 128, 1)};
    // Two rows of two bytes: 2, 1 above 0, 2. Index 2 occurs in both rows, and its three unequal
    // channels would show a mixed-up channel order.
    const uchar stored[4] = {2, 1, 0, 2};
    const QImage picture = ConvertToRgb32(stored, QSize(2, 2), 2, format, colormap);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 128, 1));
    EXPECT_EQ(picture.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(picture.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 128, 1));
}

} // namespace
