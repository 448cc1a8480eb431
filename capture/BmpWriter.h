#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

// Writes picture as BMP: 14-byte file header, 40-byte BITMAPINFOHEADER (BI_RGB), no colour table,
// 32 bits per pixel (B, G, R and the picture's 4th byte), rows bottom-up, written straight from
// the picture's rows. Throws EPlatformError when the picture has no pixels, is too large for the
// format, or the device fails.
void WriteBmp(const QImage &picture, QIODevice &out);
QByteArray EncodeBmp(const QImage &picture);
