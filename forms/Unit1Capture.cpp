// The frame's capture routine: the screen area under the client area into an image file.
#include "forms/Unit1.h"

#include "capture/ImageFile.h"
#include "capture/TimeStamp.h"
#include "core/UserTexts.h"
#include "forms/BeneathStripGrab.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowSystemView.h"
#include "settings/PathHelpers.h"

#include <QScreen>
#include <cmath>

QRect TForm1::ToDevicePixels(const QWidget &area) const {
    // Each edge is scaled from the native window's own origin and rounded to the nearest device
    // pixel, as the window system scales the strip and the mask: the rectangle then meets the
    // strip exactly, at any scale and on any monitor.
    const qreal ratio = devicePixelRatioF();
    const auto scaled = [ratio](int logical) { return int(std::lround(logical * ratio)); };
    const QPoint offset = area.mapTo(this, QPoint(0, 0));
    const QRect inWindow(
        QPoint(scaled(offset.x()), scaled(offset.y())),
        QPoint(scaled(offset.x() + area.width()) - 1, scaled(offset.y() + area.height()) - 1));
    // Logical positions of windows on different monitors do not map onto device pixels by one
    // rule (each monitor keeps its device origin), so the window system is asked where the
    // window really is.
    if (const auto origin = services_.screen.WindowOrigin(winId()))
        return inWindow.translated(*origin);
    const QScreen *monitor = screen();
    const QPoint screenOrigin = monitor ? monitor->geometry().topLeft() : QPoint();
    const QPoint windowOrigin =
        screenOrigin + QPoint(scaled(x() - screenOrigin.x()), scaled(y() - screenOrigin.y()));
    return inWindow.translated(windowOrigin);
}

bool TForm1::CaptureAndSave(bool checkSimilar, bool includePanel, const QString &folder) {
    const CaptureOutcome outcome = CaptureInto(checkSimilar, includePanel, folder);
    if (outcome == CaptureOutcome::NoFolder)
        ShowSaveFailedMessage();
    return outcome == CaptureOutcome::Saved;
}

void TForm1::ShowSaveFailedMessage() {
    services_.messages.ShowMessage(UserTexts::SaveFailed());
}

TForm1::CaptureOutcome TForm1::CaptureInto(bool checkSimilar, bool includePanel,
                                           const QString &folder, QString *savedPath) {
    // The strip is visible again on every way out, whether or not it was hidden.
    struct ShowStripOnExit {
        QWidget *strip;
        ~ShowStripOnExit() {
            strip->setVisible(true);
            strip->update();
        }
    } showStrip{Panel3};

    // While the ignored regions are edited the inside shows the frame's own drawing.
    if (IgnoreRegionsEditing())
        return CaptureOutcome::NotSaved;
    RefuseIfCompositorStartedLater(*this);
    WaitForCompositorToDropShadow(*this, kStripVanishDeadline);
    HiddenStrip hiddenStrip;
    if (includePanel) {
        hiddenStrip = HideStripForGrab(*this, *Panel3);
        Image1->resize(ClientWidth(), ClientHeight());
    } else {
        Image1->resize(ClientWidth(), ClientHeight() - Panel3->height());
    }
    // A frame too small to leave any pixels writes nothing and keeps the reference.
    if (Image1->width() <= 0 || Image1->height() <= 0)
        return CaptureOutcome::NotSaved;

    const QRect area = ToDevicePixels(*Image1);
    const QImage picture = includePanel
                               ? GrabBeneathStrip(services_.screen, *this, area, hiddenStrip)
                               : services_.screen.Grab(area);
    // Back at once, not after the file is written: a click meant for the strip meanwhile would
    // fall through to the window beneath.
    ShowStripAgain(*Panel3);

    if (checkSimilar)
        return KeepSeriesPicture(picture, area, folder);
    // A running run compares only with its own pictures: a single capture meanwhile must not
    // hide the run's next change nor drop the picture that waits to settle.
    if (!SeriesCaptureRunning)
        PrevImage = picture;

    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (EnsureFolder(folder).isEmpty())
        return CaptureOutcome::NoFolder;
    const QString path = SaveImageFile(picture, SaveImgFormat, folder, timeStamp);
    if (savedPath)
        *savedPath = path;
    return CaptureOutcome::Saved;
}
