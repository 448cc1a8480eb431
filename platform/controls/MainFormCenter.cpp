#include "platform/controls/MainFormCenter.h"

#include "platform/controls/Application.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <utility>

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

// The window's frame where the window system has told it, else the best estimate.
QMargins KnownOrBorrowedFrameMargins(const QWidget &window) {
    const QMargins known = FrameMarginsOf(window);
    return known.isNull() ? BorrowedFrameMargins(window) : known;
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
    const QMargins margins = KnownOrBorrowedFrameMargins(window);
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

std::optional<QRect> PlaceClearOf(QSize own, QSize smallest, const QRect &avoid, const QRect &work,
                                  const QPoint &wanted) {
    if (!QRect(wanted, own).intersects(avoid))
        return QRect(wanted, own);
    // The room left of, right of, above and below avoid, within the work area.
    const std::array<QRect, 4> sides{
        QRect(work.topLeft(), QPoint(avoid.left() - 1, work.bottom())),
        QRect(QPoint(avoid.right() + 1, work.top()), work.bottomRight()),
        QRect(work.topLeft(), QPoint(work.right(), avoid.top() - 1)),
        QRect(QPoint(work.left(), avoid.bottom() + 1), work.bottomRight())};
    // The whole window anywhere comes before a smaller one; then the place nearest to wanted.
    const auto rank = [&](const QRect &placed) {
        return std::pair(placed.size() != own, (placed.topLeft() - wanted).manhattanLength());
    };
    std::optional<QRect> best;
    for (const QRect &side : sides) {
        const QSize size = own.boundedTo(side.size());
        if (side.isEmpty() || size.width() < smallest.width() || size.height() < smallest.height())
            continue;
        const QRect placed(
            QPoint(std::clamp(wanted.x(), side.left(), side.right() + 1 - size.width()),
                   std::clamp(wanted.y(), side.top(), side.bottom() + 1 - size.height())),
            size);
        if (!best || rank(placed) < rank(*best))
            best = placed;
    }
    return best;
}

void MoveClearOfMainForm(QWidget &window, bool mayShrink) {
    const QWidget *mainForm = Application ? Application->MainForm() : nullptr;
    if (!mainForm || mainForm == &window || !mainForm->isVisible() || mainForm->isMinimized() ||
        !mainForm->screen())
        return;
    const QMargins margins = KnownOrBorrowedFrameMargins(window);
    const QRect outer = window.geometry().marginsAdded(margins);
    const QSize smallest =
        mayShrink ? window.minimumSizeHint().expandedTo(window.minimumSize()).grownBy(margins)
                  : outer.size();
    const std::optional<QRect> placed =
        PlaceClearOf(outer.size(), smallest, mainForm->frameGeometry(),
                     mainForm->screen()->availableGeometry(), outer.topLeft());
    if (!placed || *placed == outer)
        return;
    window.resize(placed->size().shrunkBy(margins));
    // Until the window system has framed the window, a move places its inside.
    window.move(placed->topLeft() - outer.topLeft() + window.pos());
}

namespace {

// How long a window manager is given to frame a new window: its frame's size is part of where
// the window fits.
constexpr int kFramingTries = 25;
constexpr int kFramingPollMs = 20;

// After the showing's own placement (centred on its owner) and the box's own sizing.
void MoveOnceFramed(QWidget *window, bool mayShrink, int triesLeft) {
    QTimer::singleShot(
        triesLeft == kFramingTries ? 0 : kFramingPollMs, window, [window, mayShrink, triesLeft] {
            if (!window->isVisible())
                return;
            const bool decorated = !window->windowFlags().testFlag(Qt::FramelessWindowHint);
            if (decorated && FrameMarginsOf(*window).isNull() && triesLeft > 0)
                MoveOnceFramed(window, mayShrink, triesLeft - 1);
            else
                MoveClearOfMainForm(*window, mayShrink);
        });
}

} // namespace

namespace {
bool keepDialogsClear = false;
} // namespace

void KeepDialogsClearOfMainForm(bool keep) {
    keepDialogsClear = keep;
}

bool DialogsClearOfMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (!keepDialogsClear || event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() ||
        !(qobject_cast<QMessageBox *>(window) || qobject_cast<QFileDialog *>(window) ||
          qobject_cast<QProgressDialog *>(window)))
        return false;
    // A folder dialog still serves at a smaller size; a box's text would be cut.
    MoveOnceFramed(window, qobject_cast<QFileDialog *>(window) != nullptr, kFramingTries);
    return false;
}
