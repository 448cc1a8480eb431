#include "forms/BeneathStripGrab.h"

#include "capture/StripTrace.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowManager.h"
#include "platform/WindowSystemView.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <thread>

namespace {
// Between looks: a compositor takes a few milliseconds to repaint, and each look costs a grab.
constexpr std::chrono::milliseconds kPollInterval{1};

// Whether the bottom rows of picture are all black.
bool AllBlack(const QImage &picture, int rows) {
    for (int y = picture.height() - rows; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(),
                         [](QRgb pixel) { return (pixel & 0xffffff) == 0; }))
            return false;
    }
    return true;
}
} // namespace

void RefuseIfCompositorStartedLater(const QWidget &frame) {
    if (!frame.testAttribute(Qt::WA_TranslucentBackground) && CompositorRunning())
        throw EPlatformError(UserTexts::CompositorStartedLater());
}

void RefuseIfFrameTiled(const QWidget &frame) {
    // A tiled frame is not shaped as the program set it: its inside shows its own background,
    // so a picture of it would be solid black.
    if (WindowManagerTiles(frame.winId()))
        throw EPlatformError(UserTexts::FrameTiled());
}

QImage DrawnStripLook(QWidget &strip) {
    return strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

HiddenStrip HideStripForGrab(QWidget &frame, QWidget &strip) {
    HiddenStrip hidden{DrawnStripLook(strip)};
    const bool underCompositor =
        frame.testAttribute(Qt::WA_TranslucentBackground) && CompositorRunning();
    if (underCompositor && !CompositorFollowsShapeChanges()) {
        const QRectF place = strip.geometry();
        const qreal ratio = frame.devicePixelRatioF();
        ClearToTransparent(frame, QRectF(place.topLeft() * ratio, place.size() * ratio).toRect());
        hidden.keepsItsShape = true;
    } else {
        strip.hide();
        hidden.waitsForCompositor = underCompositor;
    }
    return hidden;
}

void ShowStripAgain(QWidget &strip) {
    strip.setVisible(true);
    // Drawn now: pixels made transparent behind Qt's back are restored by drawing them again.
    strip.repaint();
}

QImage GrabBeneathStrip(ScreenGrabber &screen, const QWidget &frame, const QRect &area,
                        const HiddenStrip &strip, std::chrono::milliseconds deadline) {
    const QImage &stripLook = strip.look;
    const int stripHeight = std::min(stripLook.height(), area.height());
    const QRect stripOnRoot(area.left(), area.top() + area.height() - stripHeight, area.width(),
                            stripHeight);
    // Everything we asked of the server (the new shape, the cleared pixels) is carried out first.
    screen.SyncWithWindowSystem();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const bool reshaped = strip.keepsItsShape || !TopLevelStillCovers(frame, stripOnRoot);
        QImage picture = screen.Grab(area);
        // A scaled layout gives more pixels than the strip was drawn with: looked at as drawn.
        const QImage asDrawn =
            picture.size() == area.size()
                ? picture
                : picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const StripTrace trace = FindStripTrace(
            asDrawn.copy(0, area.height() - stripHeight, area.width(), stripHeight), stripLook);
        // The window manager fills the strip's place with black while its frame still covers
        // it, and a compositor may go on showing that fill for a while after the frame is
        // reshaped. A desktop that is black there is saved at the deadline.
        const bool framesFill = strip.waitsForCompositor && AllBlack(asDrawn, stripHeight);
        if (reshaped && trace == StripTrace::None && !framesFill)
            return picture;
        if (waited.elapsed() >= deadline.count()) {
            if (trace == StripTrace::Visible)
                throw EPlatformError(UserTexts::StripStaysOnScreen());
            // Plain stretches of the strip's colour that never went away are the screen's own
            // colour there; a frame that was never reshaped shows nothing of the strip either.
            return picture;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}
