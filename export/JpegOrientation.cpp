#include "export/JpegOrientation.h"

#include <QtEndian>

namespace {

constexpr quint8 kMarker = 0xFF;
constexpr quint8 kStartOfScan = 0xDA;
constexpr quint8 kApp1 = 0xE1;
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;

// Reads the TIFF structure inside an Exif block, whose byte order it names itself; every offset
// is checked against the block, which comes from a file of unknown origin.
class TiffReader {
public:
    explicit TiffReader(QByteArrayView tiff) : tiff_(tiff) {
        bigEndian_ = tiff.startsWith("MM");
        valid_ = tiff.size() >= 8 && (bigEndian_ || tiff.startsWith("II")) && U16(2) == 42;
    }
    bool Valid() const { return valid_; }
    bool Has(qint64 at, qint64 bytes) const { return at >= 0 && at + bytes <= tiff_.size(); }
    quint16 U16(qint64 at) const {
        const auto *p = tiff_.constData() + at;
        return bigEndian_ ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 U32(qint64 at) const {
        const auto *p = tiff_.constData() + at;
        return bigEndian_ ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

private:
    QByteArrayView tiff_;
    bool bigEndian_ = false;
    bool valid_ = false;
};

// The orientation tag's value (1 to 8) in the first directory, 1 when absent.
int ExifOrientation(QByteArrayView exif) {
    const TiffReader tiff(exif);
    if (!tiff.Valid())
        return 1;
    const qint64 directory = tiff.U32(4);
    if (!tiff.Has(directory, 2))
        return 1;
    const int entries = tiff.U16(directory);
    constexpr qint64 kEntryBytes = 12;
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + i * kEntryBytes;
        if (!tiff.Has(entry, kEntryBytes))
            return 1;
        if (tiff.U16(entry) != kOrientationTag)
            continue;
        const int value = tiff.U16(entry + 8);
        const bool fits = tiff.U16(entry + 2) == kShortType && tiff.U32(entry + 4) == 1;
        return fits && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// The Exif block's TIFF data, found among the segments before the first scan; empty if none.
QByteArrayView ExifBlock(const QByteArray &bytes) {
    const QByteArrayView exifHeader("Exif\0\0", 6);
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= bytes.size() && quint8(bytes[at]) == kMarker) {
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == kMarker) {
            ++at;
            continue;
        }
        if (marker == kStartOfScan)
            break;
        const qsizetype length = qFromBigEndian<quint16>(bytes.constData() + at + 2);
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        const QByteArrayView body(bytes.constData() + at + 4, length - 2);
        if (marker == kApp1 && body.startsWith(exifHeader))
            return body.sliced(exifHeader.size());
        at += 2 + length;
    }
    return {};
}

} // namespace

JpegOrientation JpegOrientationOf(const QByteArray &bytes) {
    // Indexed by the tag's value, 1 to 8 (0 unused); a mirror then a turn makes up each of the
    // eight.
    static constexpr JpegOrientation kByTag[] = {
        {0, false},  {0, false},  {0, true},  {180, false}, {180, true},
        {270, true}, {90, false}, {90, true}, {270, false},
    };
    return kByTag[ExifOrientation(ExifBlock(bytes))];
}
