/*
 * Edits a list of rectangles with the mouse over a still picture. Begin loads both, the mouse
 * handlers change the list and the drag state, and paintEvent draws from those fields alone. A
 * dragged rectangle joins regions_ only when the left button is released, and the list stays there
 * for Regions() to return after Finished.
 */
#include "frame/IgnoreRegionEditor.h"

#include "core/UserTexts.h"
#include "settings/SlideSettings.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kRegionFill(255, 120, 0, 90);
const QColor kRegionEdge(255, 120, 0);
const QColor kHintBackground(0, 0, 0, 170);
} // namespace

IgnoreRegionEditor::IgnoreRegionEditor(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IgnoreRegionEditor"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    // The pointer is followed without a button held so that the hint can keep out of its way.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to start by covering the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void IgnoreRegionEditor::Begin(const QImage &beneath, const QList<QRect> &regions) {
    beneath_ = beneath;
    regions_ = regions;
    dragging_ = false;
    // No mouse move has arrived yet, so the cursor is asked; otherwise the hint would be placed by
    // an old position.
    pointer_ = mapFromGlobal(QCursor::pos());
    update();
}

QRect IgnoreRegionEditor::Dragged() const {
    // A drag may run in any direction and leave the widget, hence the normalizing and clipping.
    // Both corners count: from (10, 10) to (13, 13) is 4 by 4.
    return QRect(dragStart_, dragEnd_).normalized().intersected(rect());
}

bool IgnoreRegionEditor::HintAtBottom() const {
    const QPoint at = dragging_ ? Dragged().center() : pointer_;
    return at.y() < height() / 2;
}

QRect IgnoreRegionEditor::HintRect() const {
    const QRect inside = rect().adjusted(8, 8, -8, -8);
    QRect text =
        fontMetrics().boundingRect(inside, Qt::TextWordWrap, UserTexts::IgnoreRegionEditingHint());
    if (HintAtBottom())
        text.moveBottom(inside.bottom());
    // paintEvent takes this padding off again to place the text, so both must change together.
    return text.adjusted(-6, -4, 6, 4);
}

void IgnoreRegionEditor::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (beneath_.isNull())
        painter.fillRect(rect(), Qt::darkGray);
    else
        painter.drawImage(rect(), beneath_);
    painter.setPen(QPen(kRegionEdge, 2));
    painter.setBrush(kRegionFill);
    // The 2-pixel pen is centred on the outline: a region 10 wide at x 0 is outlined from 1 to 9,
    // so the stroke covers exactly 0 to 10.
    for (const QRect &region : regions_)
        painter.drawRect(region.adjusted(1, 1, -1, -1));
    if (dragging_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kRegionEdge, 1, Qt::DashLine));
        painter.drawRect(Dragged().adjusted(0, 0, -1, -1));
    }
    // How to use the mode, at the edge away from the pointer.
    const QRect hintRect = HintRect();
    painter.fillRect(hintRect, kHintBackground);
    painter.setPen(Qt::white);
    painter.drawText(hintRect.adjusted(6, 4, -6, -4), Qt::TextWordWrap,
                     UserTexts::IgnoreRegionEditingHint());
}

void IgnoreRegionEditor::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = dragEnd_ = at;
    } else if (event->button() == Qt::RightButton) {
        // Later regions are painted over earlier ones, so the search runs backwards, and one click
        // removes just one of several overlapping regions.
        for (qsizetype i = regions_.size() - 1; i >= 0; --i) {
            if (regions_[i].contains(at)) {
                regions_.removeAt(i);
                break;
            }
        }
    }
    update();
}

void IgnoreRegionEditor::mouseMoveEvent(QMouseEvent *event) {
    // Taken before pointer_ and dragEnd_ change, as HintAtBottom reads them.
    const bool hintAtBottom = HintAtBottom();
    pointer_ = event->position().toPoint();
    if (dragging_)
        dragEnd_ = pointer_;
    // Without a drag the picture is drawn again only when the hint changes sides.
    if (dragging_ || HintAtBottom() != hintAtBottom)
        update();
}

void IgnoreRegionEditor::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing another button leaves a drag going.
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    dragEnd_ = pointer_ = event->position().toPoint();
    const QRect region = Dragged();
    // A rectangle 3 pixels wide, or one beyond the limit, is dropped silently.
    if (region.width() >= MinimumSide && region.height() >= MinimumSide &&
        regions_.size() < SlideSettings::MaxIgnoreRegions)
        regions_ << region;
    update();
}

void IgnoreRegionEditor::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit Finished();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
