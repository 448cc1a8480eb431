// A test picture in which every pixel differs from its neighbours, so that a shifted or scaled
// crop of it cannot match the right one by chance.
#pragma once

#include <QImage>
#include <QSize>

inline QImage DistinctPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
    return picture;
}
