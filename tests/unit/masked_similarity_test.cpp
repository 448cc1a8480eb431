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

namespace {

// A 99 x 99 picture maps each pixel onto one grid point: mid-range colours (so noise never
// clips), with deterministic noise of +-k levels on every seventh point, on the channels given
// (a mask of 0xff per channel), and a real change, a block of dark text, where asked.
struct NoisyPicture {
    int k;
    uint32_t channels;
    bool realChange;
};

QImage Slide() {
    QImage picture(99, 99, QImage::Format_RGB32);
    for (int y = 0; y < 99; ++y)
        for (int x = 0; x < 99; ++x)
            picture.setPixel(x, y, qRgb(80 + x, 60 + y, 100 + (x + y) % 50));
    return picture;
}

QImage Noisy(const QImage &slide, const NoisyPicture &noise) {
    QImage picture = slide.copy();
    for (int i = 0; i < 99 * 99; i += 7) {
        const int x = i % 99;
        const int y = i / 99;
        const int step = (i / 7) % 2 ? noise.k : -noise.k;
        const QRgb c = picture.pixel(x, y);
        const auto moved = [&](int value, uint32_t channel) {
            return (noise.channels & channel) ? value + step : value;
        };
        picture.setPixel(
            x, y, qRgb(moved(qRed(c), 0xff0000), moved(qGreen(c), 0xff00), moved(qBlue(c), 0xff)));
    }
    if (noise.realChange)
        for (int y = 40; y < 45; ++y)
            for (int x = 10; x < 30; ++x)
                picture.setPixel(x, y, qRgb(20, 20, 20));
    return picture;
}

TEST(GridPointTolerance, NoiseWithinTheToleranceIsAlikeARealChangeIsNot) {
    const QImage slide = Slide();
    const int noisyPoints = (99 * 99 + 6) / 7;
    const int blockPoints = 20 * 5;
    int blockNoisy = 0; // points of the block that carry noise as well
    for (int i = 0; i < 99 * 99; i += 7)
        blockNoisy += i % 99 >= 10 && i % 99 < 30 && i / 99 >= 40 && i / 99 < 45;
    const uint32_t all = 0xffffff;
    struct Case {
        const char *name;
        int tolerance;
        NoisyPicture noise;
        bool noiseSeen; // the noisy points count as changed
    };
    const Case cases[] = {
        {"exact: every noisy point differs", 0, {1, all, false}, true},
        {"one level under the noise", 4, {5, all, false}, true},
        {"the noise at the tolerance is alike", 5, {5, all, false}, false},
        {"noise on one channel only", 3, {3, 0xff, false}, false},
        {"one channel past the tolerance is enough", 3, {4, 0xff00, false}, true},
        {"a real change under noise", 5, {5, all, true}, false},
        {"a real change without noise at the largest tolerance", 64, {0, all, true}, false},
        {"exact: noise and the real change", 0, {2, all, true}, true},
    };
    // Ignoring the left half leaves out the block and the noise there.
    const SimilarityMask leftHalf(slide.size(), std::vector{QRect(0, 0, 50, 99)});
    int noisyRight = 0;
    for (int i = 0; i < 99 * 99; i += 7)
        noisyRight += i % 99 >= 50;
    for (const Case &c : cases) {
        const QImage picture = Noisy(slide, c.noise);
        const int block = c.noise.realChange ? blockPoints : 0;
        const int differing = c.noiseSeen ? noisyPoints + block - (block ? blockNoisy : 0) : block;
        const SimilarityMask none;
        const int expected = SimilarityFromDifferenceCount(differing);
        EXPECT_EQ(GetMaskedSimilarity(slide, picture, none, c.tolerance), expected) << c.name;
        EXPECT_EQ(GetMaskedSimilarity(picture, slide, none, c.tolerance), expected)
            << c.name << " (swapped)";
        EXPECT_EQ(GetMaskedSimilarity(slide, picture, leftHalf, c.tolerance),
                  SimilarityFromDifferenceCount(c.noiseSeen ? noisyRight : 0,
                                                10000 - leftHalf.IgnoredCount()))
            << c.name << " (left half ignored)";
    }
}

TEST(GridPointTolerance, ZeroIsTheExactTest) {
    // Large pictures with every kind of difference: tolerance 0 gives what the exact test gives.
    const QImage desktop = MakeDesktopPicture(1920, 1080, 1);
    const QImage other = MakeDesktopPicture(1920, 1080, 2);
    const SimilarityMask cam(desktop.size(), std::vector{QRect(1400, 700, 500, 380)});
    for (const SimilarityMask &mask : {SimilarityMask(), cam}) {
        EXPECT_EQ(GetMaskedSimilarity(desktop, other, mask, 0),
                  GetMaskedSimilarity(desktop, other, mask));
        EXPECT_EQ(GetMaskedSimilarity(desktop, other, mask, -5),
                  GetMaskedSimilarity(desktop, other, mask));
    }
    // A tolerance above zero only ever finds more alike.
    EXPECT_GE(GetMaskedSimilarity(desktop, other, SimilarityMask(), 8),
              GetMaskedSimilarity(desktop, other, SimilarityMask()));
}

} // namespace
