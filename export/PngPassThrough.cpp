#include "export/PngPassThrough.h"

#include "platform/qt/PictureDecoder.h"

#include <QtEndian>
#include <array>
#include <limits>
#include <zlib.h>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureBytes = 8;
constexpr qsizetype kHeaderBytes = 13;
constexpr int kLargestFilterType = 4; // Paeth
constexpr int kRgbBytes = 3;

struct Chunk {
    QByteArrayView type;
    QByteArrayView data;
};

// The chunks of a PNG file in order; empty when the signature, a length or a CRC is wrong or the
// file does not end right after IEND.
std::vector<Chunk> Chunks(QByteArrayView bytes) {
    if (!bytes.startsWith(QByteArrayView(kSignature, kSignatureBytes)))
        return {};
    std::vector<Chunk> chunks;
    qsizetype at = kSignatureBytes;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.data() + at);
        if (length > quint32(bytes.size() - at - 12))
            return {};
        const QByteArrayView typeAndData = bytes.sliced(at + 4, 4 + qsizetype(length));
        const auto *raw = reinterpret_cast<const Bytef *>(typeAndData.data());
        const quint32 crc = qFromBigEndian<quint32>(typeAndData.data() + typeAndData.size());
        if (crc32_z(crc32(0, nullptr, 0), raw, size_t(typeAndData.size())) != crc)
            return {};
        chunks.push_back({typeAndData.first(4), typeAndData.sliced(4)});
        at += 12 + qsizetype(length);
        if (chunks.back().type == "IEND")
            return at == bytes.size() ? chunks : std::vector<Chunk>{};
    }
    return {};
}

bool IsCritical(QByteArrayView type) {
    return type[0] >= 'A' && type[0] <= 'Z';
}

// True when data is one whole zlib stream, nothing after it, that inflates to exactly rows rows
// of rowBytes, each starting with a known filter type.
bool IsWholeRowStream(const QByteArray &data, qint64 rows, qint64 rowBytes) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::array<Bytef, 1 << 16> out{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    const qint64 expected = rows * rowBytes;
    qint64 produced = 0, nextFilter = 0;
    int result = Z_OK;
    bool filtersKnown = true;
    while (result == Z_OK && filtersKnown) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const qint64 got = qint64(out.size() - stream.avail_out);
        for (; nextFilter < produced + got && nextFilter < expected; nextFilter += rowBytes)
            filtersKnown = filtersKnown && out[size_t(nextFilter - produced)] <= kLargestFilterType;
        produced += got;
        if (produced > expected)
            break;
    }
    const bool whole =
        result == Z_STREAM_END && filtersKnown && produced == expected && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

} // namespace

std::optional<PdfPicture> PngPassedThrough(const QByteArray &bytes) {
    if (bytes.size() > std::numeric_limits<uInt>::max())
        return std::nullopt;
    const std::vector<Chunk> chunks = Chunks(bytes);
    if (chunks.empty() || chunks.front().type != "IHDR" ||
        chunks.front().data.size() != kHeaderBytes)
        return std::nullopt;
    const QByteArrayView header = chunks.front().data;
    const quint32 width = qFromBigEndian<quint32>(header.data());
    const quint32 height = qFromBigEndian<quint32>(header.data() + 4);
    // Bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    if (header.sliced(8) != QByteArrayView("\x08\x02\x00\x00\x00", 5) || width == 0 ||
        height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        PictureTooLargeToHold(int(width), int(height)))
        return std::nullopt;

    QByteArray data;
    qsizetype dataBytes = 0;
    for (const Chunk &chunk : chunks)
        dataBytes += chunk.type == "IDAT" ? chunk.data.size() : 0;
    data.reserve(dataBytes);
    bool dataEnded = false;
    for (auto chunk = chunks.begin() + 1; chunk != chunks.end(); ++chunk) {
        const bool isData = chunk->type == "IDAT";
        // A colour key (tRNS) makes some pixels transparent, which needs a soft mask; any other
        // critical chunk than a suggested palette may change what the pixels mean; the data must
        // come in one run.
        if (chunk->type == "tRNS" || (isData && dataEnded) ||
            (IsCritical(chunk->type) && !isData && chunk->type != "PLTE" && chunk->type != "IEND"))
            return std::nullopt;
        if (isData)
            data.append(chunk->data);
        else
            dataEnded = dataEnded || !data.isEmpty();
    }
    if (!IsWholeRowStream(data, height, 1 + qint64(width) * kRgbBytes))
        return std::nullopt;

    PdfPicture picture{int(width), int(height), {}, std::nullopt};
    picture.image.entries = PdfPredictedRgbEntries(int(width));
    picture.image.segments.push_back(std::move(data));
    return picture;
}
