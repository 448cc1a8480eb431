/*
 * Lets the user mark rectangles on a still picture: a left drag adds one, a right click removes
 * one. Begin loads the picture and the current rectangles, the mouse handlers edit regions_ in
 * widget coordinates and ask for a repaint. Escape, Return and Enter all just emit Finished;
 * ending the mode is left to the receiver.
 */
#include "forms/IgnoreRegionEditor.h"

#include "core/UserTexts.h"
#include "settings/SlideSettings.h"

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
    // paintEvent covers the whole widget first, so Qt need not clear the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void IgnoreRegionEditor::Begin(const QImage &beneath, const QList<QRect> &regions) {
    beneath_ = beneath;
    regions_ = regions;
    dragging_ = false;
    update();
}

// Both corners count as inside, so a press without movement gives 1 x 1 pixel. In a widget 200
// wide, a drag from x 190 to 260 is clipped to 190 to 199, width 10.
QRect IgnoreRegionEditor::Dragged() const {
    return QRect(dragStart_, dragEnd_).normalized().intersected(rect());
}

void IgnoreRegionEditor::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (beneath_.isNull())
        painter.fillRect(rect(), Qt::darkGray);
    else
        painter.drawImage(rect(), beneath_);
    painter.setPen(QPen(kRegionEdge, 2));
    painter.setBrush(kRegionFill);
    // The 2 pixel pen is centred on the outline; pulled in by 1, it stays within the region.
    for (const QRect &region : regions_)
        painter.drawRect(region.adjusted(1, 1, -1, -1));
    if (dragging_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kRegionEdge, 1, Qt::DashLine));
        painter.drawRect(Dragged().adjusted(0, 0, -1, -1));
    }
    // How to use the mode, along the top.
    const QString hint = UserTexts::IgnoreRegionEditingHint();
    const QRect textRect =
        painter.fontMetrics().boundingRect(rect().adjusted(8, 8, -8, -8), Qt::TextWordWrap, hint);
    painter.fillRect(textRect.adjusted(-6, -4, 6, 4), kHintBackground);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::TextWordWrap, hint);
}

void IgnoreRegionEditor::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = dragEnd_ = at;
    } else if (event->button() == Qt::RightButton) {
        // Backwards, because later regions are painted on top: where two overlap, one click
        // removes only the upper one.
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
    if (!dragging_)
        return;
    dragEnd_ = event->position().toPoint();
    update();
}

void IgnoreRegionEditor::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    dragEnd_ = event->position().toPoint();
    const QRect region = Dragged();
    // The size is tested after clipping. A drag that is too small, or made while the list is full,
    // is dropped silently.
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
