#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

// Writes picture as a baseline colour JPEG at quality 100 with 4:4:4 sampling (no chroma
// subsampling), encoded straight from the picture's pixels by libjpeg-turbo. Throws EPlatformError
// when the picture has no pixels or cannot be encoded (over 65500 pixels a side) or the device
// fails.
void WriteJpeg(const QImage &picture, QIODevice &out);
QByteArray EncodeJpeg(const QImage &picture);
