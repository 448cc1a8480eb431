#pragma once

#include "capture/StripedDeflate.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

// Deflate level, stripes and threads of the PNG encoder; the defaults suit screen pictures.
using PngOptions = StripedDeflateOptions;

// Writes picture as PNG: 8-bit RGB (colour type 2), no alpha (a 4th byte is dropped), not
// interlaced, every row Paeth-filtered, the image data deflated on all cores. Only IHDR, IDAT and
// IEND chunks. Throws EPlatformError when the picture has no pixels or the device fails.
void WritePng(const QImage &picture, QIODevice &out, const PngOptions &options = {});
QByteArray EncodePng(const QImage &picture, const PngOptions &options = {});
