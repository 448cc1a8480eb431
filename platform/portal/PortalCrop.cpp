#include "platform/portal/PortalCrop.h"

#include <QPainter>
#include <cmath>

namespace {

// Pictures are whole pixels: a factor that misses the sizes by more than a pixel's rounding is
// another layout, not another scale.
bool Matches(int pictureSide, int rootSide, qreal scale) {
    return std::abs(pictureSide - rootSide * scale) < 1.0;
}

int Mapped(int rootCoordinate, qreal scale) {
    return int(std::lround(rootCoordinate * scale));
}

} // namespace

std::optional<qreal> PortalPictureScale(QSize picture, QSize root) {
    if (picture.isEmpty() || root.isEmpty())
        return std::nullopt;
    const qreal scale = qreal(picture.width()) / root.width();
    if (!Matches(picture.height(), root.height(), scale))
        return std::nullopt;
    return scale;
}

QImage CropPortalPicture(const QImage &picture, qreal scale, const QRect &rootRect) {
    const QRect target(QPoint(Mapped(rootRect.left(), scale), Mapped(rootRect.top(), scale)),
                       QPoint(Mapped(rootRect.left() + rootRect.width(), scale) - 1,
                              Mapped(rootRect.top() + rootRect.height(), scale) - 1));
    const QRect inside = target.intersected(picture.rect());
    if (inside == target)
        return picture.copy(target).convertToFormat(QImage::Format_RGB32);
    QImage cropped(target.size(), QImage::Format_RGB32);
    cropped.fill(Qt::white);
    if (!inside.isEmpty()) {
        QPainter painter(&cropped);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(inside.topLeft() - target.topLeft(), picture, inside);
    }
    return cropped;
}
