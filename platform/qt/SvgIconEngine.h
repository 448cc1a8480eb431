#pragma once

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

class QSvgRenderer;

// Draws an SVG picture at whatever size is asked for, so icons stay crisp at every display scale.
// Renders with QSvgRenderer directly: no icon-engine or image-format plugin is needed at run time.
class SvgIconEngine final : public QIconEngine {
public:
    // offeredSizes: the sizes named to those who ask which sizes exist (the window system takes
    // a window's icon in exactly these); any other size is drawn as well when asked for.
    explicit SvgIconEngine(const QString &fileName, QList<QSize> offeredSizes = {});

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

private:
    QPixmap Render(const QSize &size) const;

    QString fileName_;
    QList<QSize> offeredSizes_;
    std::shared_ptr<QSvgRenderer> renderer_; // shared by clones; parsed once
};
