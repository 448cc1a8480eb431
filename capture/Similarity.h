#pragma once

#include <QImage>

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
