/*
 * Encodes a picture as a PNG, into a device or a byte array. WritePng first decides whether the
 * alpha channel has to be stored, then writes the signature and header, has the rows filtered and
 * deflated, and wraps the resulting segments in IDAT chunks. FilteredRows links pixels and
 * compression: asked for a row by number, it converts the pixel words to bytes and filters them.
 * FilteredRgbZlibStream hands out the compressed rows without the PNG wrapping, as RGB whatever
 * the alpha. The compressed stream is complete in memory before its first chunk is written.
 */
#include "capture/PngWriter.h"

#include "capture/DeviceWrite.h"
#include "capture/PngFilter.h"
#include "capture/XrgbPixels.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QBuffer>
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t kRgbBytes = 3;
constexpr size_t kRgbaBytes = 4;
enum FilterType : uint8_t { kSub = 1, kUp = 2, kPaeth = 4 };
// The largest chunk length PNG allows.
constexpr qsizetype kMaxChunkBytes = 0x7fffffff;

// Puts the most significant byte first, whatever the machine's own order: 1920 (0x780) becomes 00
// 00 07 80.
void PutBigEndian32(uint8_t *at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// The length counts the data alone, while the checksum runs over type and data, so the type enters
// the sum first. The array has five elements because of the literal's closing zero, which is not
// written. size must not exceed kMaxChunkBytes; WriteChunks splits longer data.
void WriteChunk(QIODevice &out, const char (&type)[5], const uint8_t *data, size_t size) {
    uint8_t head[8];
    PutBigEndian32(head, uint32_t(size));
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) // crc32 of a null buffer would restart the sum
        crc = crc32_z(crc, data, size);
    uint8_t tail[4];
    PutBigEndian32(tail, uint32_t(crc));
    WriteAll(out, head, sizeof head);
    WriteAll(out, data, qint64(size));
    WriteAll(out, tail, sizeof tail);
}

// Empty data writes no chunk. A split may fall anywhere, even inside a row, since a reader joins
// the IDAT contents before inflating them.
void WriteChunks(QIODevice &out, const char (&type)[5], const QByteArray &data) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    for (qsizetype done = 0; done < data.size(); done += kMaxChunkBytes)
        WriteChunk(out, type, bytes + done, size_t(std::min(kMaxChunkBytes, data.size() - done)));
}

// Filtered PNG rows: a filter-type byte, then the filtered RGB (or RGBA) bytes. Keeps the
// unfiltered row it made last, which is the row above of the next one.
class FilteredRows final : public RowSource {
public:
    FilteredRows(const XrgbPixels &pixels, PngRowFilter filter, size_t pixelBytes)
        : pixels_(pixels), filter_(filter), width_(size_t(pixels.Width())), pixelBytes_(pixelBytes),
          prior_(width_ * pixelBytes), current_(width_ * pixelBytes),
          candidate_(width_ * pixelBytes) {}

    // Rows may be asked for in any order. Going down one row at a time, the row above is the one
    // made last, and a swap saves converting it again; after a jump it is rebuilt from the pixels.
    // The output for a row therefore does not depend on which rows were asked for before.
    void Produce(int row, uint8_t *out) override {
        if (row == 0)
            std::fill(prior_.begin(), prior_.end(), 0);
        else if (row - 1 == currentRow_)
            std::swap(prior_, current_);
        else
            Unfiltered(row - 1, prior_.data());
        Unfiltered(row, current_.data());
        currentRow_ = row;

        const size_t bytes = current_.size();
        out[0] = kPaeth;
        PaethFilterRow(current_.data(), prior_.data(), out + 1, bytes, pixelBytes_);
        if (filter_ == PngRowFilter::Paeth)
            return;
        // Ties keep the earlier candidate: Paeth, then Up, then Sub.
        uint32_t best = FilteredRowCost(out + 1, bytes);
        // out already holds the Paeth row, so each rival is built in candidate_ and copied over
        // only when it wins.
        UpFilterRow(current_.data(), prior_.data(), candidate_.data(), bytes);
        TakeIfCheaper(kUp, best, out);
        SubFilterRow(current_.data(), candidate_.data(), bytes, pixelBytes_);
        TakeIfCheaper(kSub, best, out);
    }

private:
    void Unfiltered(int row, uint8_t *out) const {
        if (pixelBytes_ == kRgbaBytes)
            ArgbToRgbaRow(pixels_.Row(row), width_, out);
        else
            XrgbToRgbRow(pixels_.Row(row), width_, out);
    }

    void TakeIfCheaper(FilterType type, uint32_t &best, uint8_t *out) {
        const uint32_t cost = FilteredRowCost(candidate_.data(), candidate_.size());
        if (cost < best) {
            best = cost;
            out[0] = type;
            std::copy(candidate_.begin(), candidate_.end(), out + 1);
        }
    }

    const XrgbPixels &pixels_;
    const PngRowFilter filter_;
    // The widths must stay declared above the buffers: members are initialised in declaration
    // order, and the buffer sizes are computed from width_.
    const size_t width_;
    const size_t pixelBytes_;
    std::vector<uint8_t> prior_;
    std::vector<uint8_t> current_;
    std::vector<uint8_t> candidate_;
    // The row that current_ holds. Row 0 is handled before the comparison with it, so -1 matches
    // no row and a first call never swaps in an unfilled buffer.
    int currentRow_ = -1;
};

std::vector<QByteArray> FilteredZlibStream(const XrgbPixels &pixels, const PngOptions &options,
                                           size_t pixelBytes) {
    // The filter-type byte adds one: 1920 RGB pixels take 1 + 5760 = 5761 bytes. Each call of the
    // factory below makes a source with its own row buffers, so sources share only the pixels,
    // which they just read.
    const size_t rowBytes = 1 + size_t(pixels.Width()) * pixelBytes;
    return StripedZlibStream(
        pixels.Height(), rowBytes,
        [&] { return std::make_unique<FilteredRows>(pixels, options.filter, pixelBytes); },
        {options.level, options.stripes, options.threads});
}

// The picture as 0xAARRGGBB words, not premultiplied, when some pixel is not fully opaque; a null
// picture when every pixel is (an alpha channel that is opaque throughout is not written).
QImage Translucent(const QImage &picture) {
    if (!picture.hasAlphaChannel())
        return {};
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(argb.constScanLine(y));
        // Alpha is the top byte, so a word below 0xff000000 has alpha under 255 whatever its
        // colour: 0xfeffffff is below, 0xff000000 is not. The first such pixel ends the search.
        for (int x = 0; x < argb.width(); ++x)
            if (row[x] < 0xff000000u)
                return argb;
    }
    return {};
}

} // namespace

std::vector<QByteArray> FilteredRgbZlibStream(const XrgbPixels &pixels, const PngOptions &options) {
    return FilteredZlibStream(pixels, options, kRgbBytes);
}

void WritePng(const QImage &picture, QIODevice &out, const PngOptions &options) {
    const QImage translucent = Translucent(picture);
    const bool withAlpha = !translucent.isNull();
    const XrgbPixels pixels(withAlpha ? translucent : picture);
    // Checked before the first write, so a picture without pixels leaves the device untouched. An
    // exception later on leaves the bytes written so far in place.
    if (pixels.IsEmpty())
        throw EPlatformError(UserTexts::PictureHasNoPixels());

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    WriteAll(out, signature, sizeof signature);
    uint8_t header[13] = {};
    PutBigEndian32(header, uint32_t(pixels.Width()));
    PutBigEndian32(header + 4, uint32_t(pixels.Height()));
    header[8] = 8;                 // bits per sample
    header[9] = withAlpha ? 6 : 2; // colour type: RGBA or RGB
    // compression, filter method and interlace stay 0
    WriteChunk(out, "IHDR", header, sizeof header);

    for (const auto &segment :
         FilteredZlibStream(pixels, options, withAlpha ? kRgbaBytes : kRgbBytes))
        WriteChunks(out, "IDAT", segment);
    WriteChunk(out, "IEND", nullptr, 0);
}

// bytes is declared before the buffer that writes into it, so it outlives the buffer. An exception
// from WritePng passes through, and no partial picture is returned.
QByteArray EncodePng(const QImage &picture, const PngOptions &options) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WritePng(picture, buffer, options);
    return bytes;
}
