#include "platform/ClipboardReader.h"

#include "platform/PictureDecoder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

namespace {

// The formats in which programs offer pictures, best first.
const char *const kPreferredFormats[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg",
                                         "image/x-qt-image"};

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

class QtClipboardReader final : public ClipboardReader {
public:
    std::optional<QImage> ReadImage() override {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data)
            return std::nullopt;
        const QString format = PictureFormatOffered(*data);
        if (format.isEmpty())
            return std::nullopt;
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
