#include "session/BeneathStripGrab.h"

#include "capture/StripTrace.h"
#include "capture/UncoveredRepaint.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/ScreenDrawingWatch.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowManager.h"
#include "platform/WindowSystemView.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <optional>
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
        // Watched from before the strip goes, so that no redraw beneath it is missed. A
        // compositor keeps the windows' own pictures, so nothing beneath has to redraw there.
        if (!underCompositor)
            hidden.drawing = WatchScreenDrawing();
        // A new watch first reports the whole screen: that is no drawing of anyone's.
        if (hidden.drawing)
            hidden.drawing->DrawnSince();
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
    const auto now = [&waited] { return std::chrono::milliseconds(waited.elapsed()); };
    std::optional<UncoveredRepaint> repaint;
    for (;;) {
        const bool reshaped = strip.keepsItsShape || !TopLevelStillCovers(frame, stripOnRoot);
        if (reshaped && strip.drawing && !repaint) {
            // The windows beneath are uncovered now and their backgrounds painted. That painting
            // lies within the strip's place; a program that has redrawn already reached beyond
            // it (a terminal redraws whole text lines, a video whole frames). One that redrew
            // exactly the uncovered part is waited for in vain, which costs time, not the
            // picture.
            const std::vector<QRect> early = strip.drawing->DrawnSince();
            repaint.emplace(stripOnRoot, OtherWindowsBeneath(frame, stripOnRoot), now());
            for (const QRect &drawn : early) {
                if (drawn.intersects(stripOnRoot) && !stripOnRoot.contains(drawn))
                    repaint->Drawn(drawn, now());
            }
        }
        if (repaint) {
            for (const QRect &drawn : strip.drawing->DrawnSince())
                repaint->Drawn(drawn, now());
        }
        const bool ready = reshaped && (!repaint || repaint->Settled(now()));
        const bool timeUp = waited.elapsed() >= deadline.count();
        if (ready || timeUp) {
            QImage picture = screen.Grab(area);
            // A scaled layout gives more pixels than the strip was drawn with: looked at as
            // drawn.
            const QImage asDrawn =
                picture.size() == area.size()
                    ? picture
                    : picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const StripTrace trace = FindStripTrace(
                asDrawn.copy(0, area.height() - stripHeight, area.width(), stripHeight), stripLook);
            // The window manager fills the strip's place with black while its frame still
            // covers it, and a compositor may go on showing that fill for a while after the
            // frame is reshaped. A desktop that is black there is saved at the deadline.
            const bool framesFill = strip.waitsForCompositor && AllBlack(asDrawn, stripHeight);
            if (ready && trace == StripTrace::None && !framesFill)
                return picture;
            if (timeUp) {
                if (trace == StripTrace::Visible)
                    throw EPlatformError(UserTexts::StripStaysOnScreen());
                // Plain stretches of the strip's colour that never went away are the screen's
                // own colour there; a frame that was never reshaped shows nothing of the strip
                // either.
                return picture;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}
