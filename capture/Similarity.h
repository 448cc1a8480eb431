#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <span>

// How alike two pictures are, as a whole percentage from 1 to 100. Each picture is scaled
// (nearest neighbour) into the top-left 99 x 99 pixels of a white 100 x 100 grid and the grids
// are compared pixel by pixel on blue, green and red; a picture without pixels leaves its grid
// white. Only the sampled pixels are read, so the cost does not grow with the pictures. The
// result does not depend on the order of the arguments and is never 0 (row and column 99 of the
// grids always match).
int GetSimilarity(const QImage &reference, const QImage &picture);

// Side of the area each picture is scaled into.
constexpr int kSimilarityDrawSize = 99;
// The source column (or row) of a picture sourceSize pixels wide (or high) that grid column (or
// row) dest takes: the source pixel under the centre of the destination pixel.
int SimilaritySourceIndex(int dest, int sourceSize);

// The similarity for a count of differing grid pixels, in single-precision arithmetic.
int SimilarityFromDifferenceCount(int count);

// The grid points a near-duplicate test leaves out: those whose sampled pixel of a picture of a
// given size lies inside one of the ignored rectangles (in that picture's pixels). Grid row and
// column 99 are never drawn and never left out.
class SimilarityMask {
public:
    SimilarityMask() = default;
    SimilarityMask(QSize pictureSize, std::span<const QRect> ignored);

    int IgnoredCount() const { return ignoredCount_; }
    // All ones for a compared point, all zeros for an ignored one.
    const std::array<uint32_t, kSimilarityDrawSize * kSimilarityDrawSize> &Keep() const {
        return keep_;
    }

private:
    std::array<uint32_t, kSimilarityDrawSize *kSimilarityDrawSize> keep_ = FilledKeep();
    int ignoredCount_ = 0;
    static std::array<uint32_t, kSimilarityDrawSize * kSimilarityDrawSize> FilledKeep() {
        std::array<uint32_t, kSimilarityDrawSize * kSimilarityDrawSize> keep{};
        keep.fill(~uint32_t(0));
        return keep;
    }
};

// GetSimilarity over the grid points the mask keeps: an ignored point counts as neither alike
// nor different, and the percentage is taken of the points that remain. With nothing ignored it
// is exactly GetSimilarity; it is never 0, since grid row and column 99 always remain.
int GetMaskedSimilarity(const QImage &reference, const QImage &picture, const SimilarityMask &mask);

// GetMaskedSimilarity where a grid point counts as alike while none of its blue, green and red
// levels moved by more than tolerance: compressed video redraws an unchanged picture with a few
// levels of noise. A tolerance of 0 (or less) is GetMaskedSimilarity.
int GetMaskedSimilarity(const QImage &reference, const QImage &picture, const SimilarityMask &mask,
                        int tolerance);

// The similarity for count differing points out of the points compared, in single-precision
// arithmetic as GetSimilarity takes it of its 10000 points.
int SimilarityFromDifferenceCount(int count, int comparedPoints);
