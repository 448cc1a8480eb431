// The frame's part in a capture: the area under its client area, the strip off the screen and
// back, and what the single capture buttons show while the screen is awaited.
#include "frame/FrameWindow.h"

#include "capture/Similarity.h"
#include "core/DevicePixels.h"
#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowSystemView.h"
#include "session/BeneathStripGrab.h"

#include <QScreen>

QRect FrameWindow::ToDevicePixels(const QWidget &area) const {
    // Each edge is scaled from the native window's own origin and rounded to the nearest device
    // pixel, as the window system scales the strip and the mask: the rectangle then meets the
    // strip exactly, at any scale and on any monitor.
    const qreal ratio = devicePixelRatioF();
    const QRect inWindow =
        ScaledToDevice(QRect(area.mapTo(this, QPoint(0, 0)), area.size()), ratio);
    // Logical positions of windows on different monitors do not map onto device pixels by one
    // rule (each monitor keeps its device origin), so the window system is asked where the
    // window really is.
    if (const auto origin = services_.screen.WindowOrigin(winId()))
        return inWindow.translated(*origin);
    const QScreen *monitor = screen();
    const QPoint screenOrigin = monitor ? monitor->geometry().topLeft() : QPoint();
    const QPoint windowOrigin =
        screenOrigin + QPoint(ScaledToDevice(x() - screenOrigin.x(), ratio),
                              ScaledToDevice(y() - screenOrigin.y(), ratio));
    return inWindow.translated(windowOrigin);
}

std::optional<CaptureFrame::PreparedGrab> FrameWindow::PrepareGrab(bool includeStrip) {
    // While the ignored regions are edited the inside shows the frame's own drawing.
    if (IgnoreRegionsEditing())
        return std::nullopt;
    RefuseIfCompositorStartedLater(*this);
    RefuseIfFrameTiled(*this);
    WaitForCompositorToDropShadow(*this, kStripVanishDeadline);
    PreparedGrab start;
    if (includeStrip) {
        start.hiddenStrip = HideStripForGrab(*this, *strip);
        captureArea->resize(ClientWidth(), ClientHeight());
    } else {
        captureArea->resize(ClientWidth(), ClientHeight() - strip->height());
    }
    // A frame too small to leave any pixels writes nothing and keeps the reference.
    if (captureArea->width() <= 0 || captureArea->height() <= 0)
        return std::nullopt;
    start.area = ToDevicePixels(*captureArea);
    return start;
}

QImage FrameWindow::Grab(const PreparedGrab &grab, bool includeStrip) {
    return includeStrip ? GrabBeneathStrip(services_.screen, *this, grab.area, grab.hiddenStrip)
                        : services_.screen.Grab(grab.area);
}

void FrameWindow::ShowStripAfterGrab() {
    ShowStripAgain(*strip);
}

void FrameWindow::RestoreStrip() {
    strip->setVisible(true);
    strip->update();
}

void FrameWindow::ShowCaptureWaiting(bool waiting) {
    if (waiting == captureWaitingShown_)
        return;
    captureWaitingShown_ = waiting;
    if (waiting) {
        hintBeforeWaiting_ = singleCaptureButton->Hint();
        singleCaptureButton->setHint(UserTexts::CaptureWaitingHint());
    } else {
        singleCaptureButton->setHint(hintBeforeWaiting_);
    }
    // The pressed look of the button, until the picture is saved or the wait has failed.
    const int image = waiting ? 1 : 0;
    singleCaptureButton->setImageIndex(image);
    if (compact_) {
        compact_->singleCaptureButton->setImageIndex(image);
        compact_->singleCaptureButton->setHint(singleCaptureButton->Hint());
    }
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
