#include "platform/ClipboardReader.h"

#include "platform/PictureDecoder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

namespace {

// The formats in which programs offer pictures, best first.
const char *const kPreferredFormats[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg"};
// Qt's own name for a picture it has decoded already: where the platform hands over a bitmap
// rather than file bytes (the Windows clipboard), this is the only picture offered.
const QLatin1String kDecodedPictureFormat("application/x-qt-image");

QString PictureFormatOffered(const QMimeData &data) {
    const QStringList offered = data.formats();
    for (const char *format : kPreferredFormats) {
        if (offered.contains(QLatin1String(format)))
            return QLatin1String(format);
    }
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &format : offered) {
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1()))
            return format;
    }
    return {};
}

std::optional<QImage> DecodedPicture(const QMimeData &data) {
    if (!data.formats().contains(kDecodedPictureFormat))
        return std::nullopt;
    const QImage picture = qvariant_cast<QImage>(data.imageData());
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

class QtClipboardReader final : public ClipboardReader {
public:
    std::optional<QImage> ReadImage() override {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data)
            return std::nullopt;
        const QString format = PictureFormatOffered(*data);
        if (format.isEmpty())
            return DecodedPicture(*data);
        const QByteArray bytes = data->data(format);
        // The owner may have gone between the two requests: then nothing is offered any more.
        if (bytes.isEmpty())
            return std::nullopt;
        return DecodePicture(bytes, format);
    }
};

} // namespace

std::unique_ptr<ClipboardReader> CreateClipboardReader() {
    return std::make_unique<QtClipboardReader>();
}
