/*
 * Renders the icons of the image list and the application icon to plain pixels and judges them by
 * counting: how many pixels are opaque, how many are near an expected colour, and how many are
 * covered in one picture but not in another. The limits are loose enough to let smoothed edges
 * pass. The order of the list is part of what is checked: 0 and 1, 2 and 3, 4 and 5 are the idle
 * and active forms of one picture, and the remaining indices have a single form.
 */
#include "platform/controls/ImageList.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// Sky blue is expected of idle pictures and magenta of active ones; white is used only for the
// application icon.
const QColor kSkyBlue(66, 192, 251);
const QColor kMagenta(224, 33, 138);
const QColor kWhite(255, 255, 255);

// The fixed ratio of 1.0 makes a request for 32 give 32 pixels on whatever screen the test runs.
QImage Render(const QIcon &icon, int size) {
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Smoothed edge pixels that are mostly transparent fall below 200 and stay out of the colour
// counts.
bool IsOpaque(QRgb pixel) {
    return qAlpha(pixel) >= 200;
}

// Each channel may be off by 24, so the red of sky blue, 66, accepts 42 to 90. Alpha is ignored
// here.
bool IsNear(QRgb pixel, const QColor &colour) {
    return std::abs(qRed(pixel) - colour.red()) <= 24 &&
           std::abs(qGreen(pixel) - colour.green()) <= 24 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 24;
}

struct ColourCount {
    int opaque = 0;
    int matching = 0;
};

ColourCount CountOpaque(const QImage &image, const QColor &colour) {
    ColourCount count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!IsOpaque(pixel))
                continue;
            ++count.opaque;
            if (IsNear(pixel, colour))
                ++count.matching;
        }
    return count;
}

// Pixels whose coverage differs between two pictures: one half covered, the other not.
int MaskDifference(const QImage &a, const QImage &b) {
    // The loops follow the size of a, so b must be at least as large.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qAlpha(a.pixel(x, y)) >= 128) != (qAlpha(b.pixel(x, y)) >= 128);
    return differing;
}

bool IsActive(int index) {
    return index == 1 || index == 3 || index == 5;
}

TEST(ImageList, EveryPictureIs32PixelsInItsStateColourOnATransparentGround) {
    ASSERT_EQ(ImageListCount(), 11);
    for (int index = 0; index < ImageListCount(); ++index) {
        SCOPED_TRACE(index);
        const QIcon icon = ImageListIcon(index);
        ASSERT_FALSE(icon.isNull());
        const QImage image = Render(icon, 32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "corners show the strip through";
        EXPECT_EQ(qAlpha(image.pixel(31, 31)), 0);

        // At 32 x 32 there are 1024 pixels, of which 80 to 512 may be opaque. With 200 opaque
        // pixels at least 190 must have the state colour.
        const ColourCount count = CountOpaque(image, IsActive(index) ? kMagenta : kSkyBlue);
        EXPECT_GE(count.opaque, 80) << "a picture, not a speck";
        EXPECT_LE(count.opaque, 32 * 32 / 2) << "line-art, not a filled block";
        EXPECT_GE(count.matching, count.opaque * 95 / 100);
    }
}

TEST(ImageList, ActivePicturesKeepTheShapeOfTheirIdleTwins) {
    for (const auto &[idle, active] :
         std::array<std::pair<int, int>, 3>{{{0, 1}, {2, 3}, {4, 5}}}) {
        SCOPED_TRACE(idle);
        // Twins may differ by 8 pixels at most, far below the more than 40 demanded between
        // different commands.
        EXPECT_LE(
            MaskDifference(Render(ImageListIcon(idle), 32), Render(ImageListIcon(active), 32)), 8);
    }
}

// Guards the order of the list: no two commands share a picture (apart from the colour twins).
TEST(ImageList, CommandsHaveDistinctPictures) {
    for (int a = 0; a < ImageListCount(); ++a)
        for (int b = a + 1; b < ImageListCount(); ++b) {
            // Skips exactly the pairs 0-1, 2-3 and 4-5. Neighbours such as 1 and 2 are still
            // compared, because there the first one is active.
            if (IsActive(b) && b == a + 1 && !IsActive(a))
                continue;
            SCOPED_TRACE(QStringLiteral("%1 vs %2").arg(a).arg(b).toStdString());
            EXPECT_GT(MaskDifference(Render(ImageListIcon(a), 32), Render(ImageListIcon(b), 32)),
                      40);
        }
}

TEST(ImageList, OutOfRangeIndicesGiveNullIcons) {
    for (int index : {-1, 11, 1000})
        EXPECT_TRUE(ImageListIcon(index).isNull()) << index;
}

TEST(ImageList, IconsAreLoadedOnceAndShared) {
    // Copies of one icon share a cache key, while an icon loaded again would get a new one.
    EXPECT_EQ(ImageListIcon(3).cacheKey(), ImageListIcon(3).cacheKey());
    EXPECT_EQ(AppIcon().cacheKey(), AppIcon().cacheKey());
}

// On a high-density screen the picture is drawn at device resolution, not blown up.
TEST(ImageList, PicturesAreDrawnAtDeviceResolution) {
    const QPixmap pixmap = ImageListIcon(7).pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(32, 32));
}

TEST(AppIcon, IsAWhiteCameraOnSkyBlueAt64Pixels) {
    const QPixmap pixmap = AppIconPixmap(64);
    ASSERT_EQ(pixmap.deviceIndependentSize(), QSizeF(64, 64));
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const ColourCount blue = CountOpaque(image, kSkyBlue);
    const ColourCount white = CountOpaque(image, kWhite);
    // At least 3072 of the 4096 pixels must be opaque. Both counts run over the same image, so
    // blue.opaque serves as the total for white as well.
    EXPECT_GE(blue.opaque, 64 * 64 * 3 / 4) << "a nearly full square";
    EXPECT_GT(blue.matching, blue.opaque / 2);
    EXPECT_GT(white.matching, blue.opaque / 5);
    EXPECT_GE(white.matching + blue.matching, blue.opaque * 9 / 10)
        << "two colours only, apart from edges";
    EXPECT_TRUE(IsNear(image.pixel(32, 4), kSkyBlue)) << "blue above the camera";
}

} // namespace
