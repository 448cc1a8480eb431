/*
 * Checks the picture comparison, which samples both pictures on a 99 x 99 grid, counts the grid
 * pixels whose colours differ and turns that count into a score from 100 (alike) down to 1. Helper
 * functions build pairs whose difference count is known beforehand, and one table runs each pair
 * through GetSimilarity in both orders. Two further tests take the steps apart: the conversion
 * from count to score, over every possible count, and the choice of source pixel for each grid
 * position. The helpers ask SimilaritySourceIndex where the samples lie, so they follow the
 * sampling if it changes.
 */
#include "bench/DesktopPicture.h"
#include "capture/Similarity.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

QImage Filled(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(width, height, format);
    picture.fill(colour);
    return picture;
}

// A 99 x 99 picture maps each pixel onto one grid pixel: against an all-black one it differs in
// exactly `count` grid pixels.
QImage WithWhitePixels(int count) {
    QImage picture = Filled(99, 99, qRgb(0, 0, 0));
    // Fills row by row from the top left: 4100 gives 41 full rows (4059 pixels) and 41 pixels of
    // the next, and 9801 fills the picture.
    for (int i = 0; i < count; ++i)
        picture.setPixel(i % 99, i / 99, qRgb(255, 255, 255));
    return picture;
}

// Every pixel that no grid pixel samples is changed.
QImage WithUnsampledPixelsChanged(const QImage &picture) {
    std::set<int> columns, rows;
    for (int i = 0; i < kSimilarityDrawSize; ++i) {
        // A grid pixel reads where a sampled column crosses a sampled row, so a pixel goes unread
        // as soon as either its column or its row is missing from these sets.
        columns.insert(SimilaritySourceIndex(i, picture.width()));
        rows.insert(SimilaritySourceIndex(i, picture.height()));
    }
    QImage changed = picture.copy();
    for (int y = 0; y < changed.height(); ++y)
        for (int x = 0; x < changed.width(); ++x)
            if (!columns.count(x) || !rows.count(y))
                changed.setPixel(x, y, ~changed.pixel(x, y) | 0xff000000);
    return changed;
}

QImage WithAlpha(const QImage &picture, uint alpha) {
    // ARGB32 is not premultiplied, so the colour bytes survive even with alpha 0, and only the
    // fourth byte tells the two pictures apart.
    QImage changed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < changed.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(changed.scanLine(y));
        for (int x = 0; x < changed.width(); ++x)
            row[x] = (row[x] & 0x00ffffff) | alpha << 24;
    }
    return changed;
}

TEST(GetSimilarity, Cases) {
    const QImage desktop = MakeDesktopPicture(3840, 2160);
    QImage oneSampledPixelChanged = desktop.copy();
    const int sx = SimilaritySourceIndex(40, desktop.width());
    const int sy = SimilaritySourceIndex(60, desktop.height());
    oneSampledPixelChanged.setPixel(sx, sy, ~desktop.pixel(sx, sy));
    const QImage white = Filled(640, 480, qRgb(255, 255, 255));
    const QImage small = MakeDesktopPicture(160, 90, 3);

    // An empty or zero-size picture counts as all white, so it scores 100 against white and 1
    // against a white lacking one level of red. The score is rounded down: one differing pixel
    // already gives 99, and 100 of them still do.
    struct Case {
        const char *name;
        QImage reference, picture;
        int expected;
    } cases[] = {
        {"identical pictures", desktop, desktop.copy(), 100},
        {"every grid pixel differs", Filled(300, 200, qRgb(0, 0, 0)),
         Filled(300, 200, qRgb(255, 255, 255)), 1},
        {"empty against white", QImage(), white, 100},
        {"zero-size against white", QImage(0, 0, QImage::Format_RGB32), white, 100},
        {"empty against no white pixel", QImage(), Filled(50, 70, qRgb(254, 255, 255)), 1},
        {"change only in unsampled pixels", desktop, WithUnsampledPixelsChanged(desktop), 100},
        {"change in one sampled pixel", desktop, oneSampledPixelChanged, 99},
        {"sizes differ, colour same", Filled(1, 1, qRgb(9, 8, 7)), Filled(500, 3, qRgb(9, 8, 7)),
         100},
        {"4th byte is not a colour", small, WithAlpha(small, 0), 100},
        {"other formats read by colour", small, small.convertToFormat(QImage::Format_RGB888), 100},
        {"indexed picture", Filled(30, 30, qRgb(0, 0, 0)),
         WithWhitePixels(0).convertToFormat(QImage::Format_Indexed8), 100},
        {"0 differing pixels", WithWhitePixels(0), Filled(99, 99, qRgb(0, 0, 0)), 100},
        {"1 differing pixel", WithWhitePixels(0), WithWhitePixels(1), 99},
        {"100 differing pixels", WithWhitePixels(0), WithWhitePixels(100), 99},
        {"4100 differing pixels", WithWhitePixels(0), WithWhitePixels(4100), 58},
        {"4700 differing pixels", WithWhitePixels(0), WithWhitePixels(4700), 52},
        {"all 9801 drawn pixels differ", WithWhitePixels(0), WithWhitePixels(9801), 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetSimilarity(c.reference, c.picture), c.expected) << c.name;
        EXPECT_EQ(GetSimilarity(c.picture, c.reference), c.expected) << c.name << ", swapped";
    }
}

// The score follows (10000 - count) / 100 except at two counts: 4100 gives 58 instead of 59, and
// 4700 gives 52 instead of 53. An integer rewrite would change exactly these two scores.
TEST(GetSimilarity, SingleFloatArithmeticDiffersFromIntegersOnlyAt4100And4700) {
    std::vector<int> different;
    for (int count = 0; count <= 9801; ++count)
        if (SimilarityFromDifferenceCount(count) != (10000 - count) / 100)
            different.push_back(count);
    EXPECT_EQ(different, (std::vector<int>{4100, 4700}));
}

// Nearest neighbour over the whole picture: every grid pixel takes a source pixel that overlaps
// its share [dest, dest + 1) * size / 99 of the picture.
TEST(GetSimilarity, SamplesSpreadOverTheWholePicture) {
    for (int size : {1, 2, 98, 99, 100, 197, 1080, 3840, 100000}) {
        for (int dest = 0; dest < kSimilarityDrawSize; ++dest) {
            const int source = SimilaritySourceIndex(dest, size);
            // Both bounds are multiplied by 99 to stay in integers: the source pixel must end
            // after the share begins and begin before the share ends. At size 99 that leaves only
            // source == dest, which WithWhitePixels relies on.
            EXPECT_GT(int64_t(source + 1) * kSimilarityDrawSize, int64_t(dest) * size) << size;
            EXPECT_LT(int64_t(source) * kSimilarityDrawSize, int64_t(dest + 1) * size) << size;
            EXPECT_LT(source, size);
        }
    }
}

} // namespace
