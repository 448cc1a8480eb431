#pragma once

#include <QtGlobal>
#include <optional>
#include <xcb/xcb.h>

// How the root window's pixels arrive in a ZPixmap image when they can be read as RGB32:
// 32 bits per pixel, 8 bits each of red, green and blue at 0xff0000, 0xff00 and 0xff.
struct RootPixelFormat {
    uint8_t depth = 0;
    int scanlinePadBits = 32;
    // The server sends pixels in the other byte order than this machine's.
    bool swapBytes = false;

    qsizetype BytesPerLine(int width) const;
};

// nullopt when the root window uses any other layout (16 bits, 10-bit channels, a palette, ...).
std::optional<RootPixelFormat> FindRootPixelFormat(const xcb_setup_t &setup,
                                                   const xcb_screen_t &screen);

// Turns pixels fetched in `format` into valid QImage::Format_RGB32 pixels in place: this machine's
// byte order and an opaque top byte (0xffRRGGBB), whatever the server left there. `bits` and
// `bytesPerLine` are multiples of 4.
void MakeOpaqueRgb32(uchar *bits, int width, int height, qsizetype bytesPerLine,
                     const RootPixelFormat &format);
