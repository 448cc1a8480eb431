#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Image files read back by decoders that share no code with the program's writers.
struct DecodedImage {
    QString format; // as the decoder names it ("PNG", "BMP", "JPEG", "PPM")
    QString mode;   // PIL's mode ("RGB", "RGBA", "L", ...), empty for djpeg
    int width = 0;
    int height = 0;
    QByteArray rgb;   // packed R, G, B rows, top row first
    QByteArray alpha; // one byte a pixel in the same order, for modes with alpha; else empty
    QString error;    // the decoder's complaint, empty on success
};

// Python's PIL (/usr/bin/python3, Debian's module), pixels converted to RGB.
DecodedImage DecodeWithPil(const QString &path);
// libjpeg's djpeg, as binary PPM.
DecodedImage DecodeWithDjpeg(const QString &path);

struct PngcheckResult {
    int exitCode = -1;
    QString output;
    QStringList chunks;    // chunk types in file order
    QList<int> rowFilters; // filter type of every row, top first
};
PngcheckResult RunPngcheck(const QString &path);

// The colours a writer must store for picture: the low three bytes of each 0xAARRGGBB word for
// the 32-bit formats (the 4th byte is not a colour), the pixel's colour for other formats.
QByteArray ExpectedRgb(const QImage &picture);

// Largest and mean absolute difference of two equally long byte strings.
struct ByteDifference {
    int largest = 0;
    double mean = 0;
};
ByteDifference CompareBytes(const QByteArray &a, const QByteArray &b);
