#include "platform/PictureDecoder.h"

#include "platform/PlatformError.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace {

// A picture above this is refused before anything is allocated: 16384 x 16384 at 4 bytes per
// pixel still fits, a file that claims 100000 x 100000 does not.
constexpr int kAllocationLimitMegabytes = 1100;

template <class T> T LittleEndianAt(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Qt's BMP decoder stops quietly where uncompressed pixel rows run out and reports success; the
// rows it never reached would be whatever the memory held. Such a picture is cut short.
bool BmpRowsCutShort(const QByteArray &bytes) {
    constexpr qsizetype kFileHeader = 14, kCoreHeader = 12, kInfoHeader = 40;
    if (bytes.size() < kFileHeader + kCoreHeader || !bytes.startsWith("BM"))
        return false; // not a BMP file the decoder would read
    const qint64 pixelsAt = LittleEndianAt<quint32>(bytes, 10);
    const qint64 infoSize = LittleEndianAt<quint32>(bytes, 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    if (infoSize == kCoreHeader) {
        width = LittleEndianAt<quint16>(bytes, 18);
        height = LittleEndianAt<quint16>(bytes, 20);
        bitsPerPixel = LittleEndianAt<quint16>(bytes, 24);
    } else if (infoSize >= kInfoHeader && bytes.size() >= kFileHeader + kInfoHeader) {
        width = LittleEndianAt<qint32>(bytes, 18);
        height = std::llabs(LittleEndianAt<qint32>(bytes, 22));
        bitsPerPixel = LittleEndianAt<quint16>(bytes, 28);
        compression = LittleEndianAt<quint32>(bytes, 30);
    } else {
        return false;
    }
    constexpr qint64 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false; // run-length coded: no fixed size to check
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (rowBytes <= 0 || height <= 0)
        return false; // the decoder refuses such a header itself
    const qint64 rowsAt = std::max(pixelsAt, kFileHeader + infoSize);
    return bytes.size() < rowsAt || (bytes.size() - rowsAt) / rowBytes < height;
}

[[noreturn]] void ThrowUnreadable(const QString &mimeType, const QString &reason) {
    throw EPlatformError(
        QStringLiteral("クリップボードの画像を読み込めません (%1): %2").arg(mimeType, reason));
}

} // namespace

QImage DecodePicture(const QByteArray &bytes, const QString &mimeType) {
    QByteArray data = bytes; // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
    if (reader.format() == "bmp" && BmpRowsCutShort(bytes))
        ThrowUnreadable(mimeType, QStringLiteral("The image data ends early."));
    // The BMP decoder fills the picture it is given when its size and format fit; a cleared one
    // keeps the rows it leaves unwritten blank instead of showing stale memory. Only asked of
    // BMP: other decoders fill every row, and some answer the format question with garbage for
    // a malformed file.
    QImage picture;
    if (reader.format() == "bmp") {
        const int format = int(reader.imageFormat());
        if (format > QImage::Format_Invalid && format < QImage::NImageFormats &&
            QImageIOHandler::allocateImage(reader.size(), QImage::Format(format), &picture))
            picture.fill(0);
    }
    if (!reader.read(&picture) || picture.isNull())
        ThrowUnreadable(mimeType, reader.errorString());
    return picture;
}
