// The frame's window behaviour: see-through client area, sizing frame, dragging by the strip,
// the layout of the strip and snapping to the work area's edges.
#include "frame/FrameWindow.h"

#include "frame/IgnoreRegionEditor.h"
#include "platform/InputShape.h"
#include "platform/WindowManager.h"
#include "platform/controls/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
// Distance below which a moved window is placed flush with an edge of the work area.
constexpr int kSnapBuffer = 2;
const QColor kFrameOuter(112, 112, 112);
const QColor kFrameInner(200, 200, 200);
} // namespace

QRect FrameWindow::ClientRect() const {
    const int inset = SizingFrameWidth + InnerBorderWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void FrameWindow::AlignStrip() {
    // The strip is aligned to the bottom of the client area and spans its width.
    const QRect client = ClientRect();
    const int height = strip->height();
    strip->setGeometry(client.left(), client.bottom() + 1 - height, client.width(), height);
    UpdateMask();
}

void FrameWindow::UpdateMask() {
    // Only the sizing frame and the strip belong to the window; everything inside the frame is
    // left to the windows below, for pixels and clicks alike, with or without a compositor.
    const QRect inside =
        rect().adjusted(SizingFrameWidth, SizingFrameWidth, -SizingFrameWidth, -SizingFrameWidth);
    QRegion region = QRegion(rect()) - QRegion(inside);
    if (strip->isVisibleTo(this))
        region += QRegion(strip->geometry());
    // While the ignored regions are edited the inside takes the mouse.
    if (IgnoreRegionsEditing())
        region += QRegion(ignoreEditor_->geometry());
    setMask(region);
    MakeInputFollowShape(*this);
}

void FrameWindow::showEvent(QShowEvent *event) {
    // Placed at the first showing unless someone has placed the frame already.
    const bool place = firstShowing_ && !event->spontaneous() && !testAttribute(Qt::WA_Moved);
    if (!event->spontaneous())
        firstShowing_ = false;
    if (place) {
        FitInWorkArea();
        // A position given before the window is mapped is sent as one the user chose, which some
        // window managers then add to the next move; without a window manager nothing places the
        // window, and moving it first avoids a jump.
        if (WindowManagerRunning()) {
            centreWhenExposed_ = true;
            if (windowHandle())
                windowHandle()->installEventFilter(this);
        } else {
            CentreInWorkArea();
        }
    }
    QWidget::showEvent(event);
}

void FrameWindow::FitInWorkArea() {
    // At a large display scale the designed size can be larger than the screen, which would put
    // the strip with the toolbar out of reach.
    const QScreen *monitor = screen();
    if (!monitor)
        return;
    const QSize work = monitor->availableGeometry().size();
    resize(std::min(width(), work.width()), std::min(height(), work.height()));
}

void FrameWindow::CentreInWorkArea() {
    const QScreen *monitor = screen();
    if (!monitor)
        return;
    const QRect work = monitor->availableGeometry();
    move(std::max(work.left(), work.left() + (work.width() - width()) / 2),
         std::max(work.top(), work.top() + (work.height() - height()) / 2));
}

void FrameWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The picture the editing shows no longer lies beneath.
    EndIgnoreRegionEditing();
    AlignStrip();
    Handle([this] { ChooseToolbarForWidth(); });
}

void FrameWindow::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    EndIgnoreRegionEditing();
    // Resizing from the left or top edge moves the window too; only plain moves snap.
    const bool plainMove = size() == sizeAtLastMove_;
    sizeAtLastMove_ = size();
    if (plainMove && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        SnapToWorkArea();
}

void FrameWindow::SnapToWorkArea() {
    QScreen *monitor = screen();
    if (!monitor)
        return;
    const QRect work = monitor->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint target = frame.topLeft();
    if (std::abs(frame.left() - work.left()) < kSnapBuffer)
        target.setX(work.left());
    if (std::abs(frame.top() - work.top()) < kSnapBuffer)
        target.setY(work.top());
    const int right = work.left() + work.width();
    if (std::abs(frame.left() + frame.width() - right) < kSnapBuffer)
        target.setX(right - frame.width());
    const int bottom = work.top() + work.height();
    if (std::abs(frame.top() + frame.height() - bottom) < kSnapBuffer)
        target.setY(bottom - frame.height());
    if (target != frame.topLeft())
        move(target);
}

void FrameWindow::paintEvent(QPaintEvent *) {
    // Only the sizing frame is drawn; the inside stays fully transparent (the window has an
    // alpha channel). The mask keeps the inside off the screen, but a compositor that has not
    // caught up with a new mask (xcompmgr never does) then still shows what lies beneath.
    QPainter painter(this);
    const QRect inside =
        rect().adjusted(SizingFrameWidth, SizingFrameWidth, -SizingFrameWidth, -SizingFrameWidth);
    painter.setClipRegion(QRegion(rect()) - QRegion(inside));
    painter.fillRect(rect(), kFrameInner);
    painter.setPen(kFrameOuter);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    PaintIgnoreRegionMarks(painter);
}

Qt::Edges FrameWindow::SizingEdgesAt(const QPoint &position) const {
    Qt::Edges edges;
    // Corners are easier to hit when they reach a little along the edges.
    const int reach = SizingFrameWidth + 12;
    if (position.x() < SizingFrameWidth ||
        (position.x() < reach &&
         (position.y() < SizingFrameWidth || position.y() >= height() - SizingFrameWidth)))
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - SizingFrameWidth ||
        (position.x() >= width() - reach &&
         (position.y() < SizingFrameWidth || position.y() >= height() - SizingFrameWidth)))
        edges |= Qt::RightEdge;
    if (position.y() < SizingFrameWidth ||
        (position.y() < reach &&
         (position.x() < SizingFrameWidth || position.x() >= width() - SizingFrameWidth)))
        edges |= Qt::TopEdge;
    if (position.y() >= height() - SizingFrameWidth ||
        (position.y() >= height() - reach &&
         (position.x() < SizingFrameWidth || position.x() >= width() - SizingFrameWidth)))
        edges |= Qt::BottomEdge;
    return edges;
}

namespace {
Qt::CursorShape CursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = (edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
} // namespace

void FrameWindow::mouseMoveEvent(QMouseEvent *event) {
    if (ContinueOwnResize(event->globalPosition().toPoint()))
        return;
    setCursor(CursorFor(SizingEdgesAt(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void FrameWindow::mousePressEvent(QMouseEvent *event) {
    const Qt::Edges edges = SizingEdgesAt(event->position().toPoint());
    if (edges && event->button() == Qt::LeftButton && windowHandle() &&
        !(windowState() & Qt::WindowMaximized)) {
        // Without a window manager that resizes (none at all, or one without the protocol) the
        // frame follows the mouse itself. Qt goes by the protocols listed on the root window,
        // which a window manager that died leaves behind.
        if (!WindowManagerRunning() || !windowHandle()->startSystemResize(edges)) {
            ownResizeEdges_ = edges;
            ownResizeStart_ = event->globalPosition().toPoint();
            ownResizeStartGeometry_ = geometry();
        }
        return;
    }
    QWidget::mousePressEvent(event);
}

void FrameWindow::mouseReleaseEvent(QMouseEvent *event) {
    if (ownResizeEdges_ && event->buttons() == Qt::NoButton) {
        ContinueOwnResize(event->globalPosition().toPoint());
        ownResizeEdges_ = {};
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool FrameWindow::ContinueOwnResize(const QPoint &globalPosition) {
    if (!ownResizeEdges_)
        return false;
    // Never smaller than the frame's own borders around a strip of the compact height.
    const int minimum = 2 * (SizingFrameWidth + InnerBorderWidth) + CompactStripHeight + 1;
    const QPoint delta = globalPosition - ownResizeStart_;
    QRect target = ownResizeStartGeometry_;
    if (ownResizeEdges_ & Qt::LeftEdge)
        target.setLeft(std::min(target.left() + delta.x(), target.right() + 1 - minimum));
    if (ownResizeEdges_ & Qt::RightEdge)
        target.setRight(std::max(target.right() + delta.x(), target.left() + minimum - 1));
    if (ownResizeEdges_ & Qt::TopEdge)
        target.setTop(std::min(target.top() + delta.y(), target.bottom() + 1 - minimum));
    if (ownResizeEdges_ & Qt::BottomEdge)
        target.setBottom(std::max(target.bottom() + delta.y(), target.top() + minimum - 1));
    if (target != geometry())
        setGeometry(target);
    return true;
}

void FrameWindow::StripMouseDown(QMouseEvent *event) {
    StartDrag(event);
}

void FrameWindow::ToolbarMouseDown(QMouseEvent *event) {
    StartDrag(event);
}

void FrameWindow::StartDrag(QMouseEvent *event) {
    stripMenuTimer_->stop();
    rightPressOnStrip_ = event->button() == Qt::RightButton;
    rightPressMoved_ = false;
    rightPressPosition_ = event->globalPosition().toPoint();
    // Any button drags the window, as if its caption had been grabbed.
    if (event->button() == Qt::LeftButton && windowHandle() && WindowManagerRunning() &&
        windowHandle()->startSystemMove())
        return;
    manualDrag_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

bool FrameWindow::ContinueManualDrag(QEvent *event) {
    // Other events (a context-menu request among them) come this way too during a drag.
    if (!manualDrag_ ||
        (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseMove) {
        if (mouse->globalPosition().toPoint() != rightPressPosition_)
            rightPressMoved_ = true;
        move(mouse->globalPosition().toPoint() - dragOffset_);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) {
        manualDrag_ = false;
        // A right click that did not move the frame opens the strip's menu.
        if (std::exchange(rightPressOnStrip_, false) && !rightPressMoved_ &&
            mouse->button() == Qt::RightButton) {
            stripMenuPosition_ = mouse->globalPosition().toPoint();
            stripMenuTimer_->start(QApplication::doubleClickInterval());
        }
        return true;
    }
    return false;
}

bool FrameWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && centreWhenExposed_ &&
        windowHandle()->isExposed()) {
        // Mapped and placed by the window manager: now the frame moves like any later move.
        centreWhenExposed_ = false;
        windowHandle()->removeEventFilter(this);
        CentreInWorkArea();
    }
    if (watched == strip || watched == toolbar) {
        // The press that completes a double click reaches widgets only as a double-click event,
        // so both kinds start a drag: a quick second press drags like any other.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A button passes on the presses it does not take (right, middle): they are the
            // button's, never a drag of the window.
            if (watched == toolbar &&
                qobject_cast<QAbstractButton *>(toolbar->childAt(mouse->position().toPoint())))
                return true;
            Handle([&] {
                if (watched == strip)
                    StripMouseDown(mouse);
                else
                    ToolbarMouseDown(mouse);
            });
            return true;
        }
        if (ContinueManualDrag(event))
            return true;
        if (watched == strip && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            UpdateMask();
    }
    return QWidget::eventFilter(watched, event);
}

void FrameWindow::closeEvent(QCloseEvent *event) {
    // Closing the main window by the window system ends the program like the exit button.
    event->ignore();
    if (Application)
        Application->Terminate();
}
