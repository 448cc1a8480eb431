#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

// The frame's inside while the ignored regions are edited: shows the picture that lay beneath
// when editing began, with the regions over it. A left drag adds a region, a right click removes
// the topmost region under the pointer, Esc or Enter ends the editing. Coordinates are the
// widget's own, which start at the client area's top-left corner.
class IgnoreRegionEditor : public QWidget {
    Q_OBJECT
public:
    explicit IgnoreRegionEditor(QWidget *parent);

    void Begin(const QImage &beneath, const QList<QRect> &regions);
    const QList<QRect> &Regions() const { return regions_; }
    void SetRegions(const QList<QRect> &regions) {
        regions_ = regions;
        update();
    }

    // A region drawn smaller than this on either side is taken for a slip of the hand.
    static constexpr int MinimumSide = 4;

    // Where the usage hint is drawn: along the top, or along the bottom while the pointer (or the
    // rectangle being dragged) is in the top half, so that it never hides what is drawn over.
    QRect HintRect() const;

signals:
    void Finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect Dragged() const;
    bool HintAtBottom() const;

    QImage beneath_;
    QList<QRect> regions_;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragEnd_;
    QPoint pointer_;
};
