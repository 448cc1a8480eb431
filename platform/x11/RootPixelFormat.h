#pragma once

#include <QImage>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <optional>
#include <xcb/xcb.h>

// How the root window's pixels arrive in a ZPixmap image: their size, byte order and meaning
// (colour masks of a true-colour visual, or indexes into a colormap).
struct RootPixelFormat {
    uint8_t depth = 24;
    int bitsPerPixel = 32;
    int scanlinePadBits = 32;
    // The server sends multi-byte pixels in the other byte order than this machine's.
    bool swapBytes = false;
    // True colour: each pixel carries its channels under these masks. Otherwise the pixel is an
    // index into the colormap, whose colours must be asked for.
    bool trueColour = true;
    quint32 redMask = 0xff0000u;
    quint32 greenMask = 0xff00u;
    quint32 blueMask = 0xffu;

    qsizetype BytesPerLine(int width) const;
    // 32-bit pixels that already are RGB32 apart from the top byte (and perhaps the byte order):
    // they are fixed in place, without a copy.
    bool IsRgb32InPlace() const;
};

// nullopt for layouts no picture can be made of (fewer than 8 bits per pixel, DirectColor, more
// than 32 bits per pixel).
std::optional<RootPixelFormat> FindRootPixelFormat(const xcb_setup_t &setup,
                                                   const xcb_screen_t &screen);

// Turns pixels fetched in an RGB32-in-place format into valid QImage::Format_RGB32 pixels in
// place: this machine's byte order and an opaque top byte (0xffRRGGBB), whatever the server left
// there. `bits` and `bytesPerLine` are multiples of 4.
void MakeOpaqueRgb32(uchar *bits, int width, int height, qsizetype bytesPerLine,
                     const RootPixelFormat &format);

// Converts pixels of any supported format into a new RGB32 picture. Each channel is scaled to
// eight bits to the nearest value (a 5-bit 31 and a 10-bit 1023 both become 255). `colormap`
// holds the colour of every pixel value for a format that is not true colour. A null picture when
// memory runs out.
QImage ConvertToRgb32(const uchar *bits, QSize size, qsizetype bytesPerLine,
                      const RootPixelFormat &format, const QVector<QRgb> &colormap = {});
