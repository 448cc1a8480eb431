#include "platform/qt/PictureCutShort.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace {

template <class T> T LittleEndianAt(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

quint8 ByteAt(const QByteArray &bytes, qsizetype offset) {
    return quint8(bytes[offset]);
}

// Uncompressed pixel rows have a fixed size; the decoder stops quietly where they run out.
bool BmpCutShort(const QByteArray &bytes) {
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

// A PNG file is whole once its IEND chunk has come.
bool PngCutShort(const QByteArray &bytes) {
    constexpr qsizetype kSignature = 8, kChunkFrame = 12; // length, type, CRC
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    qsizetype at = kSignature;
    while (at + kChunkFrame <= bytes.size()) {
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (bytes.mid(at + 4, 4) == "IEND")
            return false;
        at += kChunkFrame + length;
    }
    return true;
}

constexpr quint8 kJpegMarker = 0xFF, kJpegEndOfImage = 0xD9;

// True when the markers of a JPEG file, walked segment by segment, run out before its
// end-of-image marker; firstScan is set where the first scan's marker was met. Inside
// entropy-coded data a 0xFF byte is followed by 0x00 or a restart marker unless a marker begins
// there.
bool JpegMarkersRunOut(const QByteArray &bytes, qsizetype &firstScan) {
    constexpr quint8 kMarker = kJpegMarker, kStartOfImage = 0xD8, kEndOfImage = kJpegEndOfImage,
                     kStartOfScan = 0xDA;
    if (bytes.size() < 2 || ByteAt(bytes, 0) != kMarker || ByteAt(bytes, 1) != kStartOfImage)
        return false;
    qsizetype at = 2;
    const qsizetype size = bytes.size();
    while (at + 1 < size) {
        if (ByteAt(bytes, at) != kMarker)
            return false; // not a marker where one must be: malformed, for the decoder to judge
        const quint8 marker = ByteAt(bytes, at + 1);
        if (marker == kMarker) { // fill byte
            ++at;
            continue;
        }
        if (marker == kEndOfImage)
            return false;
        const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) {
            at += 2;
            continue;
        }
        if (at + 4 > size)
            return true;
        const qsizetype length = qFromBigEndian<quint16>(bytes.constData() + at + 2);
        if (marker == kStartOfScan && firstScan < 0)
            firstScan = at;
        at += 2 + length;
        if (marker != kStartOfScan)
            continue;
        // Entropy-coded data runs up to the next marker that is not a restart marker.
        while (at + 1 < size) {
            if (ByteAt(bytes, at) == kMarker) {
                const quint8 next = ByteAt(bytes, at + 1);
                if (next != 0x00 && next != kMarker && !(next >= 0xD0 && next <= 0xD7))
                    break;
            }
            ++at;
        }
    }
    return true;
}

// A JPEG file is whole once its end-of-image marker has come. Damaged coded data can look like a
// marker whose length runs past the end; a file cut short has no end-of-image marker after its
// first scan (coded data never holds one), so one that has it is damaged, not cut.
bool JpegCutShort(const QByteArray &bytes) {
    qsizetype firstScan = -1;
    if (!JpegMarkersRunOut(bytes, firstScan))
        return false;
    const char endOfImage[] = {char(kJpegMarker), char(kJpegEndOfImage)};
    return firstScan < 0 || bytes.indexOf(QByteArrayView(endOfImage, 2), firstScan) < 0;
}

// A GIF file's first picture is whole once its data blocks end with the empty block.
bool GifCutShort(const QByteArray &bytes) {
    constexpr qsizetype kHeader = 6, kScreenDescriptor = 7, kImageDescriptor = 10;
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
        return false;
    const qsizetype size = bytes.size();
    if (size < kHeader + kScreenDescriptor)
        return true;
    const auto colourTableBytes = [](quint8 flags) {
        return (flags & 0x80) ? qsizetype(3) << ((flags & 0x07) + 1) : qsizetype(0);
    };
    qsizetype at = kHeader + kScreenDescriptor + colourTableBytes(ByteAt(bytes, 10));
    // Skips a chain of data blocks (a length byte, then that many bytes) and its empty end.
    const auto skipBlocks = [&](qsizetype from) -> qsizetype {
        while (from < size) {
            const quint8 length = ByteAt(bytes, from);
            if (length == 0)
                return from + 1;
            from += 1 + length;
        }
        return -1;
    };
    while (at < size) {
        const quint8 introducer = ByteAt(bytes, at);
        if (introducer == 0x21) { // extension: label, then data blocks
            at = skipBlocks(at + 2);
            if (at < 0)
                return true;
        } else if (introducer == 0x2C) { // the picture: descriptor, colours, code size, data
            if (at + kImageDescriptor > size)
                return true;
            at += kImageDescriptor + colourTableBytes(ByteAt(bytes, at + 9)) + 1;
            return skipBlocks(at) < 0;
        } else {
            return false; // the trailer before any picture, or malformed
        }
    }
    return true;
}

} // namespace

bool PictureCutShort(const QByteArray &bytes, const QByteArray &format) {
    if (format == "bmp")
        return BmpCutShort(bytes);
    if (format == "png")
        return PngCutShort(bytes);
    if (format == "jpeg" || format == "jpg")
        return JpegCutShort(bytes);
    if (format == "gif")
        return GifCutShort(bytes);
    return false;
}
