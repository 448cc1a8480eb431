#include "platform/x11/RootPixelFormat.h"

#include <array>
#include <bit>
#include <cstring>
#include <gtest/gtest.h>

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
        format.swapBytes = c.serverLittleEndian != hostLittleEndian;
        alignas(4) std::array<uchar, 8> bits = c.stored;
        MakeOpaqueRgb32(bits.data(), 2, 1, 8, format);
        quint32 pixels[2];
        std::memcpy(pixels, bits.data(), 8);
        EXPECT_EQ(pixels[0], 0xff336699u);
        EXPECT_EQ(pixels[1], 0xff123456u);
    }
}

TEST(RootPixelFormat, RowsArePaddedToTheScanlinePad) {
    RootPixelFormat format;
    format.scanlinePadBits = 32;
    EXPECT_EQ(format.BytesPerLine(3), 12);
    format.scanlinePadBits = 64;
    EXPECT_EQ(format.BytesPerLine(3), 16);
    EXPECT_EQ(format.BytesPerLine(4), 16);
}

} // namespace
