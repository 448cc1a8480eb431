#include "capture/PngFilter.h"

#include <algorithm>
#include <cstdlib>

void XrgbToRgbRow(const uint32_t *__restrict pixels, size_t count, uint8_t *__restrict rgb) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
}

void ArgbToRgbaRow(const uint32_t *__restrict pixels, size_t count, uint8_t *__restrict rgba) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        rgba[4 * i] = uint8_t(p >> 16);
        rgba[4 * i + 1] = uint8_t(p >> 8);
        rgba[4 * i + 2] = uint8_t(p);
        rgba[4 * i + 3] = uint8_t(p >> 24);
    }
}

namespace {
uint8_t AbsoluteDifference(uint8_t x, uint8_t y) {
    return x > y ? uint8_t(x - y) : uint8_t(y - x);
}
} // namespace

namespace {

// Kept in 8-bit arithmetic on independent bytes, with the pixel size known at compile time, so
// that the compiler turns the main loop into 16-lane vector code (SSE2 on x86-64, NEON on ARM)
// without intrinsics.
template <size_t kPixelBytes>
void PaethFilterRowOf(const uint8_t *__restrict raw, const uint8_t *__restrict prior,
                      uint8_t *__restrict out, size_t bytes) {
    const size_t head = bytes < kPixelBytes ? bytes : kPixelBytes;
    for (size_t i = 0; i < head; ++i) // no left neighbours: the predictor is the byte above
        out[i] = uint8_t(raw[i] - prior[i]);
    for (size_t i = kPixelBytes; i < bytes; ++i) {
        const uint8_t a = raw[i - kPixelBytes], b = prior[i], c = prior[i - kPixelBytes];
        // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|, and |p - c| = |(b - c) +
        // (a - c)|, the sum of the other two when b - c and a - c have the same sign, else their
        // difference. Saturating the sum at 255 changes no comparison, as pa and pb are <= 255.
        const uint8_t pa = AbsoluteDifference(b, c);
        const uint8_t pb = AbsoluteDifference(a, c);
        const uint8_t sum = uint8_t(pa + pb) < pa ? uint8_t(255) : uint8_t(pa + pb);
        const uint8_t pc = (b >= c) == (a >= c) ? sum : AbsoluteDifference(pa, pb);
        const uint8_t predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = uint8_t(raw[i] - predictor);
    }
}

template <size_t kPixelBytes>
void SubFilterRowOf(const uint8_t *__restrict raw, uint8_t *__restrict out, size_t bytes) {
    for (size_t i = 0; i < bytes && i < kPixelBytes; ++i)
        out[i] = raw[i];
    for (size_t i = kPixelBytes; i < bytes; ++i)
        out[i] = uint8_t(raw[i] - raw[i - kPixelBytes]);
}

} // namespace

void PaethFilterRow(const uint8_t *raw, const uint8_t *prior, uint8_t *out, size_t bytes,
                    size_t pixelBytes) {
    if (pixelBytes == 4)
        PaethFilterRowOf<4>(raw, prior, out, bytes);
    else
        PaethFilterRowOf<3>(raw, prior, out, bytes);
}

void SubFilterRow(const uint8_t *raw, uint8_t *out, size_t bytes, size_t pixelBytes) {
    if (pixelBytes == 4)
        SubFilterRowOf<4>(raw, out, bytes);
    else
        SubFilterRowOf<3>(raw, out, bytes);
}

void UpFilterRow(const uint8_t *__restrict raw, const uint8_t *__restrict prior,
                 uint8_t *__restrict out, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(raw[i] - prior[i]);
}

uint32_t FilteredRowCost(const uint8_t *filtered, size_t bytes) {
    // |signed v| = |(v ^ 0x80) - 128|: written as a sum of absolute differences of bytes against a
    // block of 128s, which the compiler turns into PSADBW (x86) or UABAL (ARM), 16 bytes at a time.
    constexpr size_t kBlock = 16;
    // An int sums at most this many bytes of up to 128 each without overflow.
    constexpr size_t kChunk = size_t(1) << 20;
    uint8_t middle[kBlock];
    for (auto &m : middle)
        m = 128;
    uint32_t cost = 0;
    size_t i = 0;
    while (i + kBlock <= bytes) {
        const size_t end = i + std::min(kChunk, (bytes - i) / kBlock * kBlock);
        int chunk = 0;
        for (; i < end; i += kBlock)
            for (size_t j = 0; j < kBlock; ++j)
                chunk += std::abs(uint8_t(filtered[i + j] ^ 0x80) - middle[j]);
        cost += uint32_t(chunk);
    }
    for (; i < bytes; ++i)
        cost += uint32_t(std::abs(uint8_t(filtered[i] ^ 0x80) - 128));
    return cost;
}
