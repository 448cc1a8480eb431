#include "capture/StripedDeflate.h"

#include "capture/ParallelRun.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <zlib.h>

namespace {

constexpr size_t kWindowBytes = 32 * 1024;
// Rows are handed to zlib in batches of about this size, so they are still in cache.
constexpr size_t kBatchBytes = 64 * 1024;
// Every stripe holds about this much data, whatever the machine, as pigz cuts its input into
// fixed blocks: the stripes, and so the bytes of the stream, follow from the data alone, and the
// same picture makes the same file on one core as on many. Smaller stripes cost size (every
// boundary ends a deflate block early, about 60 bytes of code tables and flush marker, and starts
// a compressor: below 384 KiB the PNG of a 1044 x 563 capture grew up to 0.5 %); larger ones
// leave cores idle (a 1920 x 1080 desktop makes 12 of this size).
constexpr size_t kStripeBytes = 512 * 1024;

class RawDeflater {
public:
    explicit RawDeflater(int level) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EPlatformError(UserTexts::CompressorNotStarted());
    }
    ~RawDeflater() { deflateEnd(&stream_); }
    RawDeflater(const RawDeflater &) = delete;
    RawDeflater &operator=(const RawDeflater &) = delete;

    void SetDictionary(const uint8_t *data, size_t size) {
        Check(deflateSetDictionary(&stream_, data, static_cast<uInt>(size)));
    }
    void Reserve(size_t inputBytes) {
        out_.resize(qsizetype(deflateBound(&stream_, uLong(inputBytes)) + 64));
    }
    void Deflate(const uint8_t *data, size_t size, int flush) {
        stream_.next_in = const_cast<Bytef *>(data);
        stream_.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (size_t(out_.size()) - written_ < 64)
                out_.resize(out_.size() + out_.size() / 2 + 4096);
            stream_.next_out = reinterpret_cast<Bytef *>(out_.data()) + written_;
            stream_.avail_out = static_cast<uInt>(size_t(out_.size()) - written_);
            const int result = deflate(&stream_, flush);
            written_ = size_t(stream_.next_out - reinterpret_cast<Bytef *>(out_.data()));
            if (result == Z_STREAM_END)
                return;
            if (result != Z_BUF_ERROR)
                Check(result);
            // Done when zlib took all input and still had room left for its output.
            if (stream_.avail_in == 0 && stream_.avail_out != 0 && flush != Z_FINISH)
                return;
        }
    }
    QByteArray Take() {
        out_.truncate(qsizetype(written_));
        return std::move(out_);
    }

private:
    static void Check(int result) {
        if (result != Z_OK)
            throw EPlatformError(UserTexts::CompressionFailed(result));
    }
    z_stream stream_{};
    QByteArray out_;
    size_t written_ = 0;
};

QByteArray ZlibHeader(int level) {
    // FLEVEL as zlib itself reports it; FCHECK makes the 16-bit header a multiple of 31.
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = {char(cmf), char(flg)};
    return QByteArray(header, 2);
}

struct Stripe {
    int firstRow = 0;
    int endRow = 0;
    QByteArray deflated;
    uLong adler = 0;
};

void DeflateStripe(Stripe &stripe, bool last, size_t rowBytes, RowSource &rows, int level) {
    RawDeflater deflater(level);
    const int batchRows = int(std::max<size_t>(1, kBatchBytes / rowBytes));
    std::vector<uint8_t> batch(size_t(batchRows) * rowBytes);
    if (stripe.firstRow > 0) {
        const int dictRows = int(
            std::min<size_t>(size_t(stripe.firstRow), (kWindowBytes + rowBytes - 1) / rowBytes));
        std::vector<uint8_t> dict(size_t(dictRows) * rowBytes);
        for (int i = 0; i < dictRows; ++i)
            rows.Produce(stripe.firstRow - dictRows + i, dict.data() + size_t(i) * rowBytes);
        const size_t keep = std::min(dict.size(), kWindowBytes);
        deflater.SetDictionary(dict.data() + dict.size() - keep, keep);
    }
    deflater.Reserve(size_t(stripe.endRow - stripe.firstRow) * rowBytes);
    uLong adler = adler32(0, nullptr, 0);
    for (int row = stripe.firstRow; row < stripe.endRow; row += batchRows) {
        const int count = std::min(batchRows, stripe.endRow - row);
        for (int i = 0; i < count; ++i)
            rows.Produce(row + i, batch.data() + size_t(i) * rowBytes);
        const size_t bytes = size_t(count) * rowBytes;
        adler = adler32_z(adler, batch.data(), bytes);
        const bool end = row + count == stripe.endRow;
        deflater.Deflate(batch.data(), bytes, !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
    }
    if (stripe.firstRow == stripe.endRow) // an empty stream still needs its final block
        deflater.Deflate(nullptr, 0, Z_FINISH);
    stripe.deflated = deflater.Take();
    stripe.adler = adler;
}

} // namespace

int StripeCount(int rowCount, size_t rowBytes, const StripedDeflateOptions &options) {
    if (rowCount <= 1)
        return 1;
    if (options.stripes > 0)
        return std::min(options.stripes, rowCount);
    const size_t total = size_t(rowCount) * rowBytes;
    const size_t bySize = std::max<size_t>(1, (total + kStripeBytes / 2) / kStripeBytes);
    return int(std::min(bySize, size_t(rowCount)));
}

std::vector<QByteArray> StripedZlibStream(int rowCount, size_t rowBytes,
                                          const RowSourceFactory &sources,
                                          const StripedDeflateOptions &options) {
    const int stripeCount = StripeCount(rowCount, rowBytes, options);
    std::vector<Stripe> stripes(static_cast<size_t>(stripeCount));
    for (int i = 0; i < stripeCount; ++i) {
        stripes[size_t(i)].firstRow = int(int64_t(rowCount) * i / stripeCount);
        stripes[size_t(i)].endRow = int(int64_t(rowCount) * (i + 1) / stripeCount);
    }
    ParallelRun(
        stripeCount,
        [&](int i) {
            const auto rows = sources();
            DeflateStripe(stripes[size_t(i)], i + 1 == stripeCount, rowBytes, *rows, options.level);
        },
        options.threads);

    std::vector<QByteArray> segments;
    segments.reserve(stripes.size());
    uLong adler = stripes.front().adler;
    for (size_t i = 1; i < stripes.size(); ++i) {
        const auto length = z_off_t(stripes[i].endRow - stripes[i].firstRow) * z_off_t(rowBytes);
        adler = adler32_combine(adler, stripes[i].adler, length);
    }
    for (auto &stripe : stripes)
        segments.push_back(std::move(stripe.deflated));
    segments.front().prepend(ZlibHeader(options.level));
    const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    segments.back().append(trailer, 4);
    return segments;
}
