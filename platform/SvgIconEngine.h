#pragma once

#include <QIconEngine>
#include <QString>
#include <memory>

class QSvgRenderer;

// Draws an SVG picture at whatever size is asked for, so icons stay crisp at every display scale.
// Renders with QSvgRenderer directly: no icon-engine or image-format plugin is needed at run time.
class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(const QString &fileName);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QPixmap Render(const QSize &size) const;

    QString fileName_;
    std::shared_ptr<QSvgRenderer> renderer_; // shared by clones; parsed once
};
