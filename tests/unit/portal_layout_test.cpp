// How the compositor's description of its outputs places a screen cast's streams in the layout
// and sets the scale a part of the portal's picture is kept at.
#include "platform/portal/PortalCrop.h"
#include "support/DistinctPicture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A layout of a 1280×720 output at scale 1 beside one of the same mode at scale 2.
const WaylandOutput kPlain{{0, 0, 1280, 720}, {1280, 720}, 0};
const WaylandOutput kDouble{{1280, 0, 640, 360}, {1280, 720}, 0};

struct StreamCase {
    const char *name;
    QRect portalPlace;
    QList<WaylandOutput> outputs;
    std::optional<QRect> place; // the output's place in the layout, when it can be told
};

class StreamOutputTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamOutputTest, NamesTheOneUnturnedOutputAtThePortalsPlace) {
    const StreamCase &c = GetParam();
    const auto output = StreamOutput(c.portalPlace, c.outputs);
    ASSERT_EQ(output.has_value(), c.place.has_value());
    if (output) {
        EXPECT_EQ(output->logical, *c.place);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamOutputTest,
    ::testing::Values(
        // The wlroots portal gives the size in the output's pixels: at scale 2 twice the layout's.
        StreamCase{"SizeInOutputPixels", {1280, 0, 1280, 720}, {kPlain, kDouble}, kDouble.logical},
        StreamCase{"SizeInLayoutUnits", {1280, 0, 640, 360}, {kPlain, kDouble}, kDouble.logical},
        StreamCase{"UnscaledBesideScaled", {0, 0, 1280, 720}, {kPlain, kDouble}, kPlain.logical},
        StreamCase{"NoOutputThere", {640, 0, 1280, 720}, {kPlain, kDouble}, std::nullopt},
        StreamCase{"NeitherSizeFits", {1280, 0, 1000, 500}, {kPlain, kDouble}, std::nullopt},
        // Two outputs at one place: which one the stream shows is unknown.
        StreamCase{"Mirrored", {0, 0, 1280, 720}, {kPlain, kPlain}, std::nullopt},
        // Frames of turned or flipped outputs are the unturned buffer.
        StreamCase{
            "Rotated90", {0, 0, 1280, 720}, {{{0, 0, 720, 1280}, {1280, 720}, 1}}, std::nullopt},
        StreamCase{
            "Rotated180", {0, 0, 1280, 720}, {{{0, 0, 1280, 720}, {1280, 720}, 2}}, std::nullopt},
        StreamCase{
            "Flipped", {0, 0, 1280, 720}, {{{0, 0, 1280, 720}, {1280, 720}, 4}}, std::nullopt},
        // A portal that names no place streams the only output, or an unknown one of several.
        StreamCase{"NoPlaceOneOutput", {}, {kDouble}, kDouble.logical},
        StreamCase{"NoPlaceTwoOutputs", {}, {kPlain, kDouble}, std::nullopt},
        StreamCase{"NoOutputs", {0, 0, 1280, 720}, {}, std::nullopt}),
    [](const auto &test) { return std::string(test.param.name); });

struct ScaleCase {
    const char *name;
    QRect rect;
    QList<WaylandOutput> outputs;
    qreal scale;
};

class CaptureScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CaptureScaleTest, IsTheLargestOfTheOutputsUnderTheRectangle) {
    const ScaleCase &c = GetParam();
    EXPECT_EQ(CaptureScale(c.rect, c.outputs, 2.0), c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureScaleTest,
    ::testing::Values(
        ScaleCase{"OnTheUnscaledOutput", {100, 50, 400, 300}, {kPlain, kDouble}, 1.0},
        ScaleCase{"OnTheScaledOutput", {1300, 50, 400, 300}, {kPlain, kDouble}, 2.0},
        ScaleCase{"Straddling", {1200, 50, 200, 100}, {kPlain, kDouble}, 2.0},
        ScaleCase{"OffEveryOutput", {0, 800, 10, 10}, {kPlain, kDouble}, 2.0},
        ScaleCase{"NoOutputsKnown", {0, 0, 10, 10}, {}, 2.0},
        // Never more than the picture has.
        ScaleCase{"AboveThePicture", {0, 0, 10, 10}, {{{0, 0, 320, 180}, {1280, 720}, 0}}, 2.0},
        // A quarter turn lays the mode's height along the layout's width.
        ScaleCase{"QuarterTurn", {0, 0, 10, 10}, {{{0, 0, 720, 1280}, {1280, 720}, 3}}, 1.0}),
    [](const auto &test) { return std::string(test.param.name); });

// An output at scale 1 in a picture at scale 2, enlarged as a nearest-pixel enlargement does.
QImage Enlarged(const QImage &picture) {
    QImage enlarged(picture.size() * 2, QImage::Format_RGB32);
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            enlarged.setPixel(x, y, picture.pixel(x / 2, y / 2));
    return enlarged;
}

TEST(CropPortalPictureAt, GivesBackTheOutputsOwnPixelsFromAnEnlargement) {
    const QImage own = DistinctPicture({40, 30});
    const QImage picture = Enlarged(own);
    ASSERT_EQ(picture.size(), QSize(80, 60));
    for (const QRect rect : {QRect(0, 0, 40, 30), QRect(3, 5, 17, 11), QRect(39, 29, 1, 1)})
        EXPECT_EQ(CropPortalPictureAt(picture, 2.0, rect, 1.0), own.copy(rect))
            << ::testing::PrintToString(rect);
    // At the picture's scale it is the plain crop.
    const QRect rect(3, 5, 17, 11);
    EXPECT_EQ(CropPortalPictureAt(picture, 2.0, rect, 2.0), CropPortalPicture(picture, 2.0, rect));
    // Off the picture it is white, as at the picture's scale.
    const QImage edge = CropPortalPictureAt(picture, 2.0, {36, 0, 8, 4}, 1.0);
    EXPECT_EQ(edge.copy(0, 0, 4, 4), own.copy(36, 0, 4, 4));
    EXPECT_EQ(edge.copy(4, 0, 4, 4).pixel(3, 3), qRgb(255, 255, 255));
}

} // namespace
