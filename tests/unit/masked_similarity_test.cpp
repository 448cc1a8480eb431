// The near-duplicate test with ignored regions: ignored grid points count neither way and the
// percentage is taken of the points that remain.
#include "bench/DesktopPicture.h"
#include "capture/Similarity.h"

#include <gtest/gtest.h>

namespace {

QImage Filled(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage WithBlock(const QImage &picture, const QRect &block, QRgb colour) {
    QImage changed = picture.copy();
    for (int y = block.top(); y <= block.bottom(); ++y)
        for (int x = block.left(); x <= block.right(); ++x)
            changed.setPixel(x, y, colour);
    return changed;
}

TEST(MaskedSimilarity, Cases) {
    const QImage desktop = MakeDesktopPicture(3840, 2160, 1);
    const QImage other = MakeDesktopPicture(3840, 2160, 2);
    // A clock in the top-right corner of a 4K capture, and an ignored region over it.
    const QRect clock(3400, 100, 300, 120);
    const QImage ticked = WithBlock(desktop, clock, qRgb(255, 0, 0));
    // A 99 x 99 picture maps each pixel onto one grid point.
    const QImage black = Filled(99, 99, qRgb(0, 0, 0));
    const QImage column60White = WithBlock(black, QRect(60, 0, 1, 99), qRgb(255, 255, 255));
    const QRect leftHalf(0, 0, 50, 99); // 50 x 99 = 4950 grid points

    struct Case {
        const char *name;
        QImage reference, picture;
        QList<QRect> ignored;
        int expected;
    };
    const Case cases[] = {
        {"nothing ignored: as GetSimilarity", desktop, other, {}, GetSimilarity(desktop, other)},
        {"a change only inside an ignored region is not seen", desktop, ticked, {clock}, 100},
        {"the same change outside it is",
         desktop,
         ticked,
         {QRect(0, 0, 300, 120)},
         GetSimilarity(desktop, ticked)},
        // 99 of the 5050 remaining points differ: 98, where the whole grid would give 99.
        {"the threshold applies to the points that remain",
         black,
         column60White,
         {leftHalf},
         SimilarityFromDifferenceCount(99, 5050)},
        {"a region over the changed column hides it",
         black,
         column60White,
         {QRect(55, 0, 10, 99)},
         100},
        {"everything ignored: alike", desktop, other, {QRect(0, 0, 3840, 2160)}, 100},
        {"regions reaching past the picture are cut to it",
         desktop,
         ticked,
         {QRect(3300, -50, 5000, 400)},
         100},
        {"overlapping regions count each point once",
         black,
         column60White,
         {leftHalf, QRect(0, 0, 40, 99)},
         SimilarityFromDifferenceCount(99, 5050)},
        {"an empty reference against white, half ignored",
         QImage(),
         Filled(640, 480, qRgb(255, 255, 255)),
         {QRect(0, 0, 320, 480)},
         100},
    };
    for (const Case &c : cases) {
        const SimilarityMask mask(c.picture.size(), c.ignored);
        EXPECT_EQ(GetMaskedSimilarity(c.reference, c.picture, mask), c.expected) << c.name;
        EXPECT_EQ(GetMaskedSimilarity(c.picture, c.reference, mask), c.expected)
            << c.name << " (swapped)";
    }
    EXPECT_EQ(SimilarityFromDifferenceCount(99, 5050), 98);
}

TEST(MaskedSimilarity, MaskCountsTheGridPointsWhoseSampleLiesInARegion) {
    // At 1:1 a region of w x h pixels covers exactly w x h grid points; at 4K the count follows
    // the sampling positions.
    EXPECT_EQ(SimilarityMask(QSize(99, 99), std::vector{QRect(10, 20, 30, 40)}).IgnoredCount(),
              30 * 40);
    int columns = 0;
    for (int i = 0; i < kSimilarityDrawSize; ++i)
        columns += SimilaritySourceIndex(i, 3840) < 1920;
    EXPECT_EQ(
        SimilarityMask(QSize(3840, 2160), std::vector{QRect(0, 0, 1920, 2160)}).IgnoredCount(),
        columns * kSimilarityDrawSize);
    EXPECT_EQ(SimilarityMask(QSize(99, 99), std::vector{QRect(5, 5, 0, 10)}).IgnoredCount(), 0);
    EXPECT_EQ(SimilarityMask().IgnoredCount(), 0);
}

} // namespace
