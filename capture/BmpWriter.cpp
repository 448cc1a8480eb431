/*
 * Turns a picture into an uncompressed BMP stream: a 54-byte header, then the pixel rows in
 * batches, last row first. WriteBmp checks the picture's size before its first write, so an empty
 * or too large picture leaves the device untouched. EncodeBmp takes the same path into memory.
 * Header fields are stored byte by byte, so the file is the same whatever the machine's byte
 * order.
 */
#include "capture/BmpWriter.h"

#include "capture/DeviceWrite.h"
#include "capture/XrgbPixels.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QBuffer>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPixelBytes = 4;

void PutLittleEndian16(uint8_t *at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void PutLittleEndian32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// Rows go out in batches of about this size: one system call per row costs more than the copy,
// and a batch this small stays in cache.
constexpr size_t kBatchBytes = 64 * 1024;

// The pixel 0x00112233 comes out as the bytes 33 22 11 00 on either kind of machine.
void CopyRow(const uint32_t *row, int width, uint8_t *out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, row, size_t(width) * kPixelBytes); // already B, G, R, X in memory
    } else {
        for (int x = 0; x < width; ++x)
            PutLittleEndian32(out + size_t(x) * kPixelBytes, row[x]);
    }
}

} // namespace

void WriteBmp(const QImage &picture, QIODevice &out) {
    const XrgbPixels pixels(picture);
    if (pixels.IsEmpty())
        throw EPlatformError(UserTexts::PictureHasNoPixels());
    // Widened before multiplying: 40000 x 30000 pixels need 4.8e9 bytes, which would wrap in 32
    // bits and slip past the check below.
    const uint64_t imageBytes = uint64_t(pixels.Width()) * uint64_t(pixels.Height()) * kPixelBytes;
    const uint64_t fileBytes = kFileHeaderBytes + kInfoHeaderBytes + imageBytes;
    if (fileBytes > std::numeric_limits<uint32_t>::max())
        throw EPlatformError(UserTexts::TooLargeForBmp());

    // The bytes not set below stay zero, among them the reserved fields at offset 6.
    uint8_t header[kFileHeaderBytes + kInfoHeaderBytes] = {'B', 'M'};
    PutLittleEndian32(header + 2, uint32_t(fileBytes));
    PutLittleEndian32(header + 10, kFileHeaderBytes + kInfoHeaderBytes); // offset of the pixels
    uint8_t *info = header + kFileHeaderBytes;
    PutLittleEndian32(info, kInfoHeaderBytes);
    PutLittleEndian32(info + 4, uint32_t(pixels.Width()));
    PutLittleEndian32(info + 8, uint32_t(pixels.Height())); // positive: bottom-up
    PutLittleEndian16(info + 12, 1);                        // planes
    PutLittleEndian16(info + 14, 32);                       // bits per pixel
    PutLittleEndian32(info + 16, 0);                        // BI_RGB
    PutLittleEndian32(info + 20, uint32_t(imageBytes));
    PutLittleEndian32(info + 24, uint32_t(std::max(0, picture.dotsPerMeterX())));
    PutLittleEndian32(info + 28, uint32_t(std::max(0, picture.dotsPerMeterY())));
    // colours used and important stay 0: no colour table
    WriteAll(out, header, sizeof header);
    // BMP rows must fill a multiple of four bytes; with 4-byte pixels they do so without padding.
    const size_t rowBytes = size_t(pixels.Width()) * kPixelBytes;
    // At 1920 pixels a row has 7680 bytes, so a batch holds 8 rows. A row over 64 KiB divides to
    // 0; the lower bound of 1 keeps the loop below advancing.
    const int batchRows =
        int(std::clamp<size_t>(kBatchBytes / rowBytes, 1, size_t(pixels.Height())));
    std::vector<uint8_t> batch(size_t(batchRows) * rowBytes);
    for (int y = pixels.Height() - 1; y >= 0;) {
        size_t filled = 0;
        // The last batch may run out of rows early, so filled, not the batch size, says how much
        // to write.
        for (int i = 0; i < batchRows && y >= 0; ++i, --y, filled += rowBytes)
            CopyRow(pixels.Row(y), pixels.Width(), batch.data() + filled);
        WriteAll(out, batch.data(), qint64(filled));
    }
}

QByteArray EncodeBmp(const QImage &picture) {
    QByteArray bytes;
    bytes.reserve(qsizetype(kFileHeaderBytes + kInfoHeaderBytes) +
                  qsizetype(picture.width()) * picture.height() * kPixelBytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteBmp(picture, buffer);
    return bytes;
}
