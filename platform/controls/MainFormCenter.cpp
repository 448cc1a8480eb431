#include "platform/controls/MainFormCenter.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

// Where the window belongs now: the top-left of its frame and of its inside.
struct Placement {
    QPoint outer;
    QPoint inside;
    bool framed;
};

Placement PlacementOverMainForm(QWidget &window, const QWidget &mainForm) {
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
    const QPoint outer(left, top);
    return {outer, outer + QPoint(margins.left(), margins.top()), framed};
}

// Some window managers (awesome) place every new window by a rule of their own, whatever
// position it asks for, and honour only moves asked for once it is mapped; their placement comes
// as the window first appears or just after. For a moment from then on, until it is hidden, a
// window found elsewhere is moved back: a few times at most, since the frame the window manager
// adds may still be growing when first seen, and never a tug of war with the window manager.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QWidget &window, const QWidget &mainForm)
        : QObject(&window), window_(window), mainForm_(&mainForm) {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
            if (!watching_ && window_.windowHandle()->isExposed()) {
                watching_ = true;
                QTimer::singleShot(kWatchMs, this, &QObject::deleteLater);
            }
            // The window's frame may become known with a later exposure, without any move.
            if (watching_)
                Check();
            break;
        case QEvent::Hide:
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Long enough for a busy window manager, short of anyone dragging a window just shown.
    static constexpr int kWatchMs = 500;
    static constexpr int kMaxMoves = 3;

    // Once the events of the same breath are handled, the window's frame among them.
    void Check() {
        QTimer::singleShot(0, this, [this] {
            if (moves_ >= kMaxMoves || !mainForm_ || !window_.isVisible())
                return;
            // The inside, placed directly: the widget's own idea of its frame may still be the
            // one from before the window manager framed it.
            const Placement wanted = PlacementOverMainForm(window_, *mainForm_);
            if (window_.geometry().topLeft() == wanted.inside)
                return;
            window_.setGeometry(QRect(wanted.inside, window_.size()));
            ++moves_;
        });
    }

    QWidget &window_;
    QPointer<const QWidget> mainForm_;
    bool watching_ = false;
    int moves_ = 0;
};

} // namespace

void PlaceOverMainForm(QWidget &window, const QWidget &mainForm) {
    // Until the window system has framed the window, a move places its inside.
    const Placement placement = PlacementOverMainForm(window, mainForm);
    window.move(placement.framed ? placement.outer : placement.inside);
    new PlacementKeeper(window, mainForm); // owned by the window
}
