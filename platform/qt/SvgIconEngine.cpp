/*
 * Turns one SVG file into pixmaps on request. paint() works out the size in device pixels and
 * leaves the rest to pixmap(), which looks in the application-wide pixmap cache and calls Render()
 * only on a miss. A file the renderer could not load yields null pixmaps and no offered sizes.
 */
#include "platform/qt/SvgIconEngine.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QSvgRenderer>

SvgIconEngine::SvgIconEngine(const QString &fileName, QList<QSize> offeredSizes)
    : fileName_(fileName), offeredSizes_(std::move(offeredSizes)),
      renderer_(std::make_shared<QSvgRenderer>(fileName)) {}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                          QIcon::State state) {
    // A 24 x 24 rect on a device of ratio 1.5 asks for 36 x 36 pixels, which then cover the rect
    // without being stretched.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap(rect.size() * scale, mode, state);
    picture.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, picture);
}

// The state is ignored: on and off give the same picture.
QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) {
    if (size.isEmpty() || isNull())
        return {};
    // The cache is Qt's own, so the pixmaps are released with the application.
    const QString cacheKey = QStringLiteral("tessora-svg:%1:%2x%3:%4")
                                 .arg(fileName_)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(mode);
    QPixmap picture;
    if (QPixmapCache::find(cacheKey, &picture))
        return picture;
    picture = Render(size);
    // Only a disabled button looks different; hover and selection keep the picture as drawn.
    if (mode == QIcon::Disabled && qobject_cast<QApplication *>(QCoreApplication::instance()))
        picture = QApplication::style()->generatedIconPixmap(mode, picture, nullptr);
    // Stored after the disabled look is applied; the mode is part of the key, so the two looks
    // never mix.
    QPixmapCache::insert(cacheKey, picture);
    return picture;
}

QIconEngine *SvgIconEngine::clone() const {
    return new SvgIconEngine(*this);
}

QString SvgIconEngine::key() const {
    return QStringLiteral("TessoraSvgIconEngine");
}

bool SvgIconEngine::isNull() {
    return !renderer_->isValid();
}

QList<QSize> SvgIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    return isNull() ? QList<QSize>() : offeredSizes_;
}

QPixmap SvgIconEngine::Render(const QSize &size) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the drawing need not cover every pixel.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer_->render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    return QPixmap::fromImage(image);
}
