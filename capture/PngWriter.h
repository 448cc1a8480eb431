#pragma once

#include "capture/StripedDeflate.h"
#include "capture/XrgbPixels.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

// How each row is filtered: always Paeth, or per row the one of Sub, Up and Paeth whose output
// looks most compressible (the smallest sum of absolute signed bytes).
enum class PngRowFilter { Paeth, Adaptive };

// Settings of the PNG encoder; the defaults suit screen pictures.
struct PngOptions {
    int level = 2;
    int stripes = 0; // 0: chosen from the picture size alone
    int threads = 0; // 0: every core
    PngRowFilter filter = PngRowFilter::Adaptive;
};

// Writes picture as PNG: 8-bit RGB (colour type 2), or 8-bit RGBA (colour type 6) when the
// picture has an alpha channel and some pixel is not fully opaque; not interlaced, rows filtered
// as options say, the image data deflated on all cores. Only IHDR, IDAT and IEND chunks. Throws
// EPlatformError when the picture has no pixels or the device fails.
void WritePng(const QImage &picture, QIODevice &out, const PngOptions &options = {});
QByteArray EncodePng(const QImage &picture, const PngOptions &options = {});

// The image data of such a PNG: the rows as 8-bit RGB, each behind its filter-type byte, as one
// zlib stream in consecutive segments. It is also what a PDF image with FlateDecode and PNG
// predictors (Predictor 15) holds. pixels must not be empty.
std::vector<QByteArray> FilteredRgbZlibStream(const XrgbPixels &pixels,
                                              const PngOptions &options = {});
