#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Hands out the bytes of rows of the data to compress. The same row always yields the same bytes;
// one source is used by one thread, asking for rows mostly in increasing order.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void Produce(int row, uint8_t *out) = 0;
};
using RowSourceFactory = std::function<std::unique_ptr<RowSource>()>;

struct StripedDeflateOptions {
    int level = 2;
    int stripes = 0; // 0: chosen from the data size alone, so the stream is the same on any machine
    int threads = 0; // 0: every core; changes the speed, never the bytes
};

// The stripe count used for rowCount rows of rowBytes each.
int StripeCount(int rowCount, size_t rowBytes, const StripedDeflateOptions &options);

// One zlib stream of rowCount rows of rowBytes each, deflated the way pigz does it: the rows are
// cut into stripes compressed in parallel as raw deflate, each primed with the last 32 KiB of the
// data before it as dictionary and ended on a byte boundary (sync flush; the last one finishes the
// stream); the Adler-32 values of the stripes are combined. The concatenated segments are the
// stream: the first starts with the zlib header, the last ends with the checksum.
// Throws EPlatformError when zlib fails (out of memory).
std::vector<QByteArray> StripedZlibStream(int rowCount, size_t rowBytes,
                                          const RowSourceFactory &sources,
                                          const StripedDeflateOptions &options);
