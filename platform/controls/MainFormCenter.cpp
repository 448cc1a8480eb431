#include "platform/controls/MainFormCenter.h"

#include "platform/controls/Application.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>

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

std::optional<QPoint> PlaceClearOf(QSize own, const QRect &avoid, const QRect &work,
                                   const QPoint &wanted) {
    if (!QRect(wanted, own).intersects(avoid))
        return wanted;
    if (own.width() > work.width() || own.height() > work.height())
        return std::nullopt;
    const auto clamped = [](int value, int low, int high) {
        return std::max(low, std::min(value, high));
    };
    const int x = clamped(wanted.x(), work.left(), work.right() + 1 - own.width());
    const int y = clamped(wanted.y(), work.top(), work.bottom() + 1 - own.height());
    const std::array<QPoint, 4> beside{
        QPoint(avoid.left() - own.width(), y), QPoint(avoid.right() + 1, y),
        QPoint(x, avoid.top() - own.height()), QPoint(x, avoid.bottom() + 1)};
    std::optional<QPoint> best;
    const auto distance = [&wanted](const QPoint &at) { return (at - wanted).manhattanLength(); };
    for (const QPoint &at : beside) {
        if (!work.contains(QRect(at, own)) || QRect(at, own).intersects(avoid))
            continue;
        if (!best || distance(at) < distance(*best))
            best = at;
    }
    return best;
}

void MoveClearOfMainForm(QWidget &window) {
    const QWidget *mainForm = Application ? Application->MainForm() : nullptr;
    if (!mainForm || mainForm == &window || !mainForm->isVisible() || mainForm->isMinimized() ||
        !mainForm->screen())
        return;
    const QMargins margins =
        FrameMarginsOf(window).isNull() ? BorrowedFrameMargins(window) : FrameMarginsOf(window);
    const QRect outer = window.geometry().marginsAdded(margins);
    const std::optional<QPoint> at =
        PlaceClearOf(outer.size(), mainForm->frameGeometry(),
                     mainForm->screen()->availableGeometry(), outer.topLeft());
    // Until the window system has framed the window, a move places its inside.
    if (at && *at != outer.topLeft())
        window.move(*at - outer.topLeft() + window.pos());
}

bool DialogsClearOfMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() ||
        !(qobject_cast<QMessageBox *>(window) || qobject_cast<QFileDialog *>(window) ||
          qobject_cast<QProgressDialog *>(window)))
        return false;
    // After the showing's own placement (centred on its owner) and the box's own sizing.
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible())
            MoveClearOfMainForm(*window);
    });
    return false;
}
