#pragma once

#include <QImage>
#include <memory>

// A QImage over `bits`, which `owner` keeps alive: the owner is released when the last copy of the
// image is gone, so the pixels need no copy. Null (and the owner released) when Qt refuses the
// geometry.
template <class Owner>
QImage ImageOwning(Owner owner, uchar *bits, QSize size, qsizetype bytesPerLine,
                   QImage::Format format) {
    auto holder = std::make_unique<Owner>(std::move(owner));
    QImage image(
        bits, size.width(), size.height(), bytesPerLine, format,
        [](void *info) { std::unique_ptr<Owner> release(static_cast<Owner *>(info)); },
        holder.get());
    if (!image.isNull())
        holder.release();
    return image;
}
