#include "session/ClipboardSaver.h"

#include "capture/ImageFile.h"
#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/ClipboardReader.h"
#include "platform/Clock.h"
#include "platform/controls/HandlerGuard.h"
#include "settings/FrameSettings.h"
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

ClipboardSaver::ClipboardSaver(Services services, FrameSettings &settings)
    : services_(std::move(services)), settings_(settings), messages_(services_.messages) {
    services_.clipboard.WatchChanges(
        [this] { RunHandler(messages_, [this] { SaveClipboardImage(); }); });
}

ClipboardSaver::~ClipboardSaver() {
    Stop();
}

void ClipboardSaver::Stop() {
    services_.clipboard.WatchChanges({});
    services_.clipboard.CancelReads();
}

bool ClipboardSaver::On() const {
    return settings_.ClipboardCaptureOn;
}

void ClipboardSaver::SetOn(bool on) {
    settings_.ClipboardCaptureOn = on;
    emit SwitchChanged(on);
}

void ClipboardSaver::SaveClipboardImage() {
    const QString timeStamp = CaptureTimeStamp(services_.clock.Now());
    if (!On())
        return;
    // The picture comes when its owner sends it; the program goes on meanwhile.
    services_.clipboard.ReadImage([this, timeStamp](const ClipboardRead &read) {
        RunHandler(messages_, [&] { SavePicture(read, timeStamp); });
    });
}

void ClipboardSaver::SavePicture(const ClipboardRead &read, const QString &timeStamp) {
    if (!read.error.isEmpty())
        throw EPlatformError(read.error);
    if (!read.picture)
        return;
    const QString folder = settings_.SaveDir_ClipboardCapture;
    if (EnsureFolder(folder).isEmpty()) {
        messages_.ShowMessage(UserTexts::SaveFailed());
        return;
    }
    SaveImageFile(AsWritten(*read.picture, settings_.SaveImgFormat), settings_.SaveImgFormat,
                  folder, timeStamp);
}
