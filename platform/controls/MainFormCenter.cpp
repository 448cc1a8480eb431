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
        // An undecorated window has no frame to lend: offsets it reports come from whoever
        // embeds it (a tray icon's window inside a panel), not from a title bar.
        if (other->windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                                    Qt::X11BypassWindowManagerHint))
            continue;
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
        // Wholly inside the work area where it fits, else from its left or top edge.
        left = std::max(std::min(left, work.right() + 1 - own.width()), work.left());
        top = std::max(std::min(top, work.bottom() + 1 - own.height()), work.top());
    }
    // Until the window system has framed the window, a move places its inside.
    window.move(framed ? QPoint(left, top) : QPoint(left + margins.left(), top + margins.top()));
}
