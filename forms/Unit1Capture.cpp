// The frame's capture routine: the screen area under the client area into an image file.
#include "forms/Unit1.h"

#include "capture/ImageFile.h"
#include "capture/Similarity.h"
#include "capture/TimeStamp.h"
#include "forms/BeneathStripGrab.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "settings/PathHelpers.h"

#include <QScreen>
#include <cmath>

namespace {
const QString kSaveFailedMessage =
    QStringLiteral("保存失敗。保存可能なフォルダを指定してください。");
} // namespace

QRect TForm1::ToDevicePixels(const QRect &logical) const {
    // X11 keeps a screen's origin in device pixels and scales distances from it.
    const QScreen *monitor = screen();
    const qreal ratio = devicePixelRatioF();
    const QPoint origin = monitor ? monitor->geometry().topLeft() : QPoint();
    const auto scale = [&](int value, int from) {
        return from + int(std::lround((value - from) * ratio));
    };
    const int left = scale(logical.left(), origin.x());
    const int top = scale(logical.top(), origin.y());
    const int right = scale(logical.left() + logical.width(), origin.x());
    const int bottom = scale(logical.top() + logical.height(), origin.y());
    return QRect(left, top, right - left, bottom - top);
}

bool TForm1::CaptureAndSave(bool checkSimilar, bool includePanel, const QString &folder) {
    const CaptureOutcome outcome = CaptureInto(checkSimilar, includePanel, folder);
    if (outcome == CaptureOutcome::NoFolder)
        ShowSaveFailedMessage();
    return outcome == CaptureOutcome::Saved;
}

void TForm1::ShowSaveFailedMessage() {
    services_.messages.ShowMessage(kSaveFailedMessage);
}

TForm1::CaptureOutcome TForm1::CaptureInto(bool checkSimilar, bool includePanel,
                                           const QString &folder) {
    // The strip is visible again on every way out, whether or not it was hidden.
    struct ShowStripOnExit {
        QWidget *strip;
        ~ShowStripOnExit() {
            strip->setVisible(true);
            strip->update();
        }
    } showStrip{Panel3};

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

    const QRect area = ToDevicePixels(QRect(Image1->mapToGlobal(QPoint(0, 0)), Image1->size()));
    const QImage picture = includePanel
                               ? GrabBeneathStrip(services_.screen, *this, area, hiddenStrip)
                               : services_.screen.Grab(area);
    // Back at once, not after the file is written: a click meant for the strip meanwhile would
    // fall through to the window beneath.
    ShowStripAgain(*Panel3);

    if (checkSimilar && NotSaveSimilarImage &&
        GetSimilarity(PrevImage, picture) >= ThresholdSimilarity)
        return CaptureOutcome::NotSaved;
    PrevImage = picture;

    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (EnsureFolder(folder).isEmpty())
        return CaptureOutcome::NoFolder;
    SaveImageFile(picture, SaveImgFormat, folder, timeStamp);
    return CaptureOutcome::Saved;
}
