#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// The PNG file of a picture as the toolkit's own writer (libpng) makes it: a file the program's
// writer had no hand in.
inline QByteArray ToolkitPng(const QImage &picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}
