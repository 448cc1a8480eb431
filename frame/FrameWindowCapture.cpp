// The frame's capture routine: the screen area under the client area into an image file.
#include "frame/FrameWindow.h"

#include "capture/ImageFile.h"
#include "capture/Similarity.h"
#include "capture/TimeStamp.h"
#include "core/DevicePixels.h"
#include "core/UserTexts.h"
#include "frame/BeneathStripGrab.h"
#include "frame/CompactToolbar.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowSystemView.h"
#include "settings/PathHelpers.h"

#include <QPointer>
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

bool FrameWindow::CaptureAndSave(bool checkSimilar, bool includePanel, const QString &folder) {
    const CaptureOutcome outcome = CaptureInto(checkSimilar, includePanel, folder);
    if (outcome == CaptureOutcome::NoFolder)
        ShowSaveFailedMessage();
    return outcome == CaptureOutcome::Saved;
}

void FrameWindow::ShowSaveFailedMessage() {
    services_.messages.ShowMessage(UserTexts::SaveFailed());
}

namespace {

// The strip is visible again on every way out of a capture, whether or not it was hidden.
struct ShowStripOnExit {
    QPointer<QWidget> strip;
    ~ShowStripOnExit() {
        if (!strip)
            return;
        strip->setVisible(true);
        strip->update();
    }
};

} // namespace

struct FrameWindow::CaptureStart {
    QRect area;
    HiddenStrip hiddenStrip;
};

std::optional<FrameWindow::CaptureStart> FrameWindow::BeginCapture(bool includePanel) {
    // While the ignored regions are edited the inside shows the frame's own drawing.
    if (IgnoreRegionsEditing())
        return std::nullopt;
    RefuseIfCompositorStartedLater(*this);
    RefuseIfFrameTiled(*this);
    WaitForCompositorToDropShadow(*this, kStripVanishDeadline);
    CaptureStart start;
    if (includePanel) {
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

CaptureOutcome FrameWindow::FinishCapture(const CaptureStart &start, bool checkSimilar,
                                          bool includePanel, const QString &folder,
                                          QString *savedPath) {
    const QImage picture =
        includePanel ? GrabBeneathStrip(services_.screen, *this, start.area, start.hiddenStrip)
                     : services_.screen.Grab(start.area);
    // Back at once, not after the file is written: a click meant for the strip meanwhile would
    // fall through to the window beneath.
    ShowStripAgain(*strip);

    if (checkSimilar)
        return run_.Keep(picture, IgnoreMaskFor(picture.size()), start.area, folder);
    // A running run compares only with its own pictures: a single capture meanwhile must not
    // hide the run's next change nor drop the picture that waits to settle.
    if (!SeriesCaptureRunning)
        run_.PrevImage = picture;

    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (EnsureFolder(folder).isEmpty())
        return CaptureOutcome::NoFolder;
    const QString path = SaveImageFile(picture, SaveImgFormat, folder, timeStamp);
    if (savedPath)
        *savedPath = path;
    return CaptureOutcome::Saved;
}

CaptureOutcome FrameWindow::CaptureInto(bool checkSimilar, bool includePanel, const QString &folder,
                                        QString *savedPath) {
    const ShowStripOnExit showStrip{strip};
    const std::optional<CaptureStart> start = BeginCapture(includePanel);
    if (!start)
        return CaptureOutcome::NotSaved;
    return FinishCapture(*start, checkSimilar, includePanel, folder, savedPath);
}

bool FrameWindow::CaptureThen(bool checkSimilar, bool includePanel, const QString &folder,
                              std::function<void(const CaptureResult &)> done) {
    // One capture at a time: presses while the screen is awaited are dropped, not replayed.
    if (captureWaiting_)
        return false;
    // With the strip taken off the screen nothing may run until it is back: the frame's own
    // events would bring it back into the picture. Such a capture waits as a quick one does.
    if (includePanel) {
        CaptureResult result;
        try {
            result.outcome = CaptureInto(checkSimilar, includePanel, folder, &result.path);
        } catch (...) {
            result.error = std::current_exception();
        }
        done(result);
        return true;
    }
    auto showStrip = std::make_shared<ShowStripOnExit>(ShowStripOnExit{strip});
    std::optional<CaptureStart> start;
    try {
        start = BeginCapture(includePanel);
    } catch (...) {
        showStrip.reset();
        done({CaptureOutcome::NotSaved, {}, std::current_exception()});
        return true;
    }
    if (!start) {
        showStrip.reset();
        done({});
        return true;
    }
    captureWaiting_ = true;
    const QPointer<FrameWindow> self(this);
    services_.screen.PrepareGrab([self, showStrip, start = *start, checkSimilar, includePanel,
                                  folder,
                                  done = std::move(done)](std::exception_ptr error) mutable {
        if (!self)
            return;
        self->captureWaiting_ = false;
        self->ShowCaptureWaiting(false);
        CaptureResult result;
        result.error = error;
        // A tick whose run was stopped meanwhile saves nothing.
        const bool wanted = !checkSimilar || self->SeriesCaptureRunning;
        if (!error && wanted) {
            try {
                result.outcome =
                    self->FinishCapture(start, checkSimilar, includePanel, folder, &result.path);
            } catch (...) {
                result.error = std::current_exception();
            }
        }
        showStrip.reset();
        done(result);
    });
    // Shown only when the screen is awaited: a quick grab has finished by now.
    if (captureWaiting_)
        ShowCaptureWaiting(true);
    return true;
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
