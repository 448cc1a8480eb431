/*
 * Settles the pixel format once, at construction: a null picture or one already readable is kept,
 * and the rest become RGB32, so reading rows needs no format check.
 */
#include "capture/XrgbPixels.h"

bool XrgbPixels::ReadsInPlace(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

XrgbPixels::XrgbPixels(const QImage &picture)
    : image_(picture.isNull() || ReadsInPlace(picture.format())
                 ? picture
                 : picture.convertToFormat(QImage::Format_RGB32)) {}
