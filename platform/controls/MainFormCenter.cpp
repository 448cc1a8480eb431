#include "platform/controls/MainFormCenter.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

QMargins FrameMarginsOf(const QWidget &window) {
    const QWindow *native = window.windowHandle();
    return native ? native->frameMargins() : QMargins();
}

// Where the window system frames a window only when it first maps it (X11), a decorated window
// that is already shown lends its frame as the best estimate.
QMargins BorrowedFrameMargins(const QWidget &window) {
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !FrameMarginsOf(*other).isNull())
            return FrameMarginsOf(*other);
    }
    return {};
}

} // namespace

void PlaceOverMainForm(QWidget &window, const QWidget &mainForm) {
    const QRect frame = mainForm.frameGeometry();
    // Some window systems tell the frame as soon as the native window exists.
    window.winId();
    const bool framed = !FrameMarginsOf(window).isNull();
    const QMargins margins = framed ? FrameMarginsOf(window) : BorrowedFrameMargins(window);
    const QSize own = window.size().grownBy(margins);
    int left = frame.left() + (frame.width() - own.width()) / 2;
    int top = frame.top() + (frame.height() - own.height()) / 2;
    if (const QScreen *monitor = mainForm.screen()) {
        const QRect work = monitor->availableGeometry();
        left = std::max(left, work.left());
        top = std::max(top, work.top());
    }
    // Until the window system has framed the window, a move places its inside.
    window.move(framed ? QPoint(left, top) : QPoint(left + margins.left(), top + margins.top()));
}
