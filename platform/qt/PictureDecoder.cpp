#include "platform/qt/PictureDecoder.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/qt/DecoderChatterMuted.h"
#include "platform/qt/PictureCutShort.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace {

// A picture above this is refused before anything is allocated: 16384 x 16384 at 4 bytes per
// pixel still fits, a file that claims 100000 x 100000 does not.
constexpr int kAllocationLimitMegabytes = 1100;

} // namespace

bool PictureTooLargeToHold(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    const qint64 bytes = qint64(width) * height * 4;
    return bytes > (qint64(kAllocationLimitMegabytes) << 20);
}

void InstallPictureAllocationLimit() {
    QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
}

QImage DecodePicture(const QByteArray &bytes, const QString &mimeType) {
    try {
        return DecodePictureBytes(bytes);
    } catch (const EPlatformError &error) {
        throw EPlatformError(UserTexts::ClipboardUnreadable(mimeType, error.Message()));
    }
}

QImage DecodePictureBytes(const QByteArray &bytes) {
    // A picture that cannot be read is reported by the caller; the decoders' own English lines
    // would only come before that report.
    const DecoderChatterMuted muted;
    QByteArray data = bytes; // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    if (PictureCutShort(bytes, reader.format()))
        throw EPlatformError(UserTexts::PictureCutShort());
    // The BMP decoder fills the picture it is given when its size and format fit; a cleared one
    // keeps the rows it leaves unwritten blank instead of showing stale memory. Only asked of
    // BMP: other decoders fill every row, and some answer the format question with garbage for
    // a malformed file.
    // The size the header claims, asked before reading, which leaves the reader without it.
    const QSize claimed = reader.size();
    QImage picture;
    if (reader.format() == "bmp") {
        const int format = int(reader.imageFormat());
        if (format > QImage::Format_Invalid && format < QImage::NImageFormats &&
            QImageIOHandler::allocateImage(claimed, QImage::Format(format), &picture))
            picture.fill(0);
    }
    if (!reader.read(&picture) || picture.isNull()) {
        if (claimed.isValid() && PictureTooLargeToHold(claimed.width(), claimed.height()))
            throw EPlatformError(UserTexts::PictureTooLarge(claimed.width(), claimed.height()));
        // Qt's own error strings are English; the reader's kind of error is told in Japanese.
        throw EPlatformError(reader.error() == QImageReader::UnsupportedFormatError
                                 ? UserTexts::PictureFormatUnsupported()
                                 : UserTexts::PictureDataInvalid());
    }
    return picture;
}
