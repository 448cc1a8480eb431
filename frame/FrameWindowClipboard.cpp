// Clipboard auto-save: while the switch is on, every picture put on the clipboard is written.
#include "frame/FrameWindow.h"

#include "capture/ImageFile.h"
#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"
#include "platform/ClipboardReader.h"
#include "platform/Clock.h"
#include "platform/controls/HandlerGuard.h"
#include "settings/PathHelpers.h"

#include <QPainter>

namespace {
// PNG keeps a picture's transparency. BMP and JPEG files are written without it (most viewers
// ignore a BMP's fourth byte, and JPEG has none): transparent parts show as on a white page.
QImage AsWritten(const QImage &picture, int saveImgFormat) {
    if (saveImgFormat == PngFormat || !picture.hasAlphaChannel())
        return picture;
    QImage opaque(picture.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
    return opaque;
}
} // namespace

void FrameWindow::WatchClipboard() {
    services_.clipboard.WatchChanges(
        [this] { RunHandler(clipboardMessages_, [this] { SaveClipboardImage(); }); });
}

void FrameWindow::SaveClipboardImage() {
    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (!ClipboardCaptureOn)
        return;
    // The picture comes when its owner sends it; the frame goes on meanwhile. It is named after
    // the change that announced it.
    services_.clipboard.ReadImage([this, timeStamp](const ClipboardRead &read) {
        RunHandler(clipboardMessages_, [&] { SaveClipboardPicture(read, timeStamp); });
    });
}

void FrameWindow::SaveClipboardPicture(const ClipboardRead &read, const QString &timeStamp) {
    if (!read.error.isEmpty())
        throw EPlatformError(read.error);
    if (!read.picture)
        return;
    const QString folder = SaveDir_ClipboardCapture;
    if (EnsureFolder(folder).isEmpty()) {
        clipboardMessages_.ShowMessage(UserTexts::SaveFailed());
        return;
    }
    SaveImageFile(AsWritten(*read.picture, SaveImgFormat), SaveImgFormat, folder, timeStamp);
}

void FrameWindow::ClipboardCaptureClicked(QObject *) {
    ClipboardCaptureOn = !ClipboardCaptureOn;
    const int image = ClipboardCaptureOn ? 5 : 4;
    clipboardCaptureButton->setImageIndex(image);
    if (Form4)
        Form4->clipboardCaptureButton->setImageIndex(image);
    emit CaptureStateChanged();
}

void FrameWindow::OpenClipboardFolderClicked(QObject *) {
    // Only the clipboard folder itself: no fallback, nothing created.
    OpenFirstExistingFolder({SaveDir_ClipboardCapture});
}
