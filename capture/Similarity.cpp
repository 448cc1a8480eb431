/*
 * Compares two pictures through small samples of equal size. Draw reduces each picture to 99 x 99
 * colours, CountDiffering counts the positions that a predicate calls different, and
 * SimilarityFromDifferenceCount turns the count into a percentage. The public comparisons differ
 * in their predicate and in how many points they divide by. SimilarityMask uses the same sampling
 * positions as Draw and the same row-by-row order, so an index means the same point in the mask
 * and in both samples; a change to either must be made in both.
 */
#include "capture/Similarity.h"

#include "capture/XrgbPixels.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int kGridSize = 100;
// Includes the 199 points of the last row and column (10000 - 99 * 99), which are never drawn.
// They keep the divisor above zero even when a mask ignores the whole draw area.
constexpr int kGridPixels = kGridSize * kGridSize;
constexpr uint32_t kColourBits = 0x00ffffff;
constexpr uint32_t kWhite = 0x00ffffff;

// The draw area of a work grid; the grid's last row and column are white in both grids and
// never differ, so only this area is kept.
using DrawArea = std::array<uint32_t, kSimilarityDrawSize * kSimilarityDrawSize>;

// The indices never decrease, which the binary searches in SimilarityMask rely on. A side shorter
// than 99 pixels yields repeated indices.
std::array<int, kSimilarityDrawSize> SourceIndices(int sourceSize) {
    std::array<int, kSimilarityDrawSize> indices{};
    for (int i = 0; i < kSimilarityDrawSize; ++i)
        indices[size_t(i)] = SimilaritySourceIndex(i, sourceSize);
    return indices;
}

// Fills the area row by row. The top byte of each word is cleared, so alpha or unused bits cannot
// make equal colours differ.
void Draw(const QImage &picture, DrawArea &area) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        area.fill(kWhite);
        return;
    }
    const auto columns = SourceIndices(picture.width());
    const auto rows = SourceIndices(picture.height());
    uint32_t *out = area.data();
    if (XrgbPixels::ReadsInPlace(picture.format())) {
        for (int y : rows) {
            const auto *row = reinterpret_cast<const uint32_t *>(picture.constScanLine(y));
            for (int x : columns)
                *out++ = row[x] & kColourBits;
        }
    } else {
        for (int y : rows)
            for (int x : columns)
                *out++ = picture.pixel(x, y) & kColourBits;
    }
}

// How many points of the two pictures' draw areas the predicate calls different.
template <typename Differs>
int CountDiffering(const QImage &reference, const QImage &picture, Differs differs) {
    DrawArea first;
    DrawArea second;
    Draw(reference, first);
    Draw(picture, second);
    int count = 0;
    for (size_t i = 0; i < first.size(); ++i)
        count += differs(i, first[i], second[i]);
    return count;
}

// Whether no channel of two 0x00RRGGBB colours differs by more than tolerance.
bool ColoursWithin(uint32_t first, uint32_t second, int tolerance) {
    // Without branches, so that the loop over the grid vectorises.
    const auto channel = [first, second](int shift) {
        // Both levels become int before the subtraction; in unsigned arithmetic 0x7c - 0x80 would
        // wrap round instead of giving -4.
        const int difference = int((first >> shift) & 0xff) - int((second >> shift) & 0xff);
        return difference < 0 ? -difference : difference;
    };
    return std::max({channel(0), channel(8), channel(16)}) <= tolerance;
}

} // namespace

// The factor 2 keeps the half pixel of the centre in whole numbers. For 1920 pixels, dest 0 gives
// 1920 / 198 = 9 and dest 98 gives 197 * 1920 / 198 = 1910; as 197 / 198 is below 1, the index
// stays inside the picture. The 64-bit product avoids overflow for very large sides.
int SimilaritySourceIndex(int dest, int sourceSize) {
    return int((2 * int64_t(dest) + 1) * sourceSize / (2 * kSimilarityDrawSize));
}

int SimilarityFromDifferenceCount(int count) {
    return SimilarityFromDifferenceCount(count, kGridPixels);
}

int SimilarityFromDifferenceCount(int count, int comparedPoints) {
    // The percentage is cut off, not rounded: 50 differing points of 10000 give 99.5 and so 99,
    // and a single one already rules out 100. All 9801 drawn points differing leave 1.99, which
    // becomes 1.
    const float q = float(comparedPoints - count) / float(comparedPoints);
    const float p = q * 100.0f;
    return int(p);
}

SimilarityMask::SimilarityMask(QSize pictureSize, std::span<const QRect> ignored) {
    if (ignored.empty() || pictureSize.isEmpty())
        return;
    // Sampled positions grow with the grid index, so each rectangle covers one run of grid
    // columns and one run of grid rows.
    const auto columns = SourceIndices(pictureSize.width());
    const auto rows = SourceIndices(pictureSize.height());
    // Finds the samples from first to last, both inclusive, as QRect's right and bottom are. With
    // 990 columns the samples are 5, 15, 25 and so on, so a rectangle over columns 10 to 29 covers
    // grid columns 1 and 2. One that fits between two samples covers none, and parts outside the
    // picture match nothing.
    const auto run = [](const std::array<int, kSimilarityDrawSize> &samples, int first, int last) {
        const auto begin = std::lower_bound(samples.begin(), samples.end(), first);
        const auto end = std::upper_bound(begin, samples.end(), last);
        return std::pair{int(begin - samples.begin()), int(end - samples.begin())};
    };
    for (const QRect &rect : ignored) {
        const QRect normal = rect.normalized();
        const auto [columnBegin, columnEnd] = run(columns, normal.left(), normal.right());
        const auto [rowBegin, rowEnd] = run(rows, normal.top(), normal.bottom());
        for (int row = rowBegin; row < rowEnd; ++row)
            for (int column = columnBegin; column < columnEnd; ++column)
                keep_[size_t(row * kSimilarityDrawSize + column)] = 0;
    }
    // Counted from the finished mask rather than summed per rectangle, so points under overlapping
    // rectangles count once.
    ignoredCount_ = int(std::count(keep_.begin(), keep_.end(), 0u));
}

int GetMaskedSimilarity(const QImage &reference, const QImage &picture,
                        const SimilarityMask &mask) {
    const auto &keep = mask.Keep();
    const int count = CountDiffering(reference, picture, [&keep](size_t i, uint32_t a, uint32_t b) {
        return ((a ^ b) & keep[i]) != 0;
    });
    return SimilarityFromDifferenceCount(count, kGridPixels - mask.IgnoredCount());
}

int GetMaskedSimilarity(const QImage &reference, const QImage &picture, const SimilarityMask &mask,
                        int tolerance) {
    // Needed for negative values too: ColoursWithin would call even equal colours different, as 0
    // is more than a negative tolerance.
    if (tolerance <= 0)
        return GetMaskedSimilarity(reference, picture, mask);
    const auto &keep = mask.Keep();
    const int count =
        CountDiffering(reference, picture, [&keep, tolerance](size_t i, uint32_t a, uint32_t b) {
            // A plain & evaluates both sides and so adds no branch to the loop.
            return (keep[i] != 0) & !ColoursWithin(a, b, tolerance);
        });
    return SimilarityFromDifferenceCount(count, kGridPixels - mask.IgnoredCount());
}

int GetSimilarity(const QImage &reference, const QImage &picture) {
    return SimilarityFromDifferenceCount(
        CountDiffering(reference, picture, [](size_t, uint32_t a, uint32_t b) { return a != b; }));
}
