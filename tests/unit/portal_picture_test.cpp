// The screen picture a desktop portal hands back: which files are taken and removed, and how the
// frame's rectangle of root pixels is found in a picture of the whole layout.
#include "core/PlatformError.h"
#include "platform/portal/PortalCrop.h"
#include "platform/portal/PortalPictureFile.h"
#include "platform/qt/PictureDecoder.h"
#include "support/DistinctPicture.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

struct ScaleCase {
    QSize picture, root;
    std::optional<qreal> scale;
};

TEST(PortalPictureScale, OneFactorForBothSidesOrNone) {
    const ScaleCase cases[] = {
        {{1280, 720}, {1280, 720}, 1.0},
        {{2560, 1440}, {1280, 720}, 2.0},
        {{1920, 1080}, {1280, 720}, 1.5},
        // 1.25 × 1366 = 1707.5: the compositor's picture is rounded either way.
        {{1708, 960}, {1366, 768}, 1708.0 / 1366},
        // A layout the root does not span the same way (an output left of the origin).
        {{2560, 720}, {1280, 720}, std::nullopt},
        {{1280, 800}, {1280, 720}, std::nullopt},
        {{0, 0}, {1280, 720}, std::nullopt},
        {{1280, 720}, {0, 0}, std::nullopt},
    };
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        const auto scale = PortalPictureScale(c.picture, c.root);
        ASSERT_EQ(scale.has_value(), c.scale.has_value());
        if (scale) {
            EXPECT_DOUBLE_EQ(*scale, *c.scale);
        }
    }
}

struct CropCase {
    qreal scale;
    QRect root;
    QRect inPicture; // where the crop comes from
};

TEST(CropPortalPicture, TakesEachEdgeMappedAndRounded) {
    const QImage picture = DistinctPicture({200, 120});
    const CropCase cases[] = {
        {1.0, {5, 6, 10, 8}, {5, 6, 10, 8}},
        {2.0, {5, 6, 10, 8}, {10, 12, 20, 16}},
        // 1.5: left 1.5 → 2, right 4 × 1.5 = 6: four pixels, not round(3 × 1.5) = 5.
        {1.5, {1, 1, 3, 3}, {2, 2, 4, 4}},
        {1.5, {2, 2, 3, 3}, {3, 3, 5, 5}},
    };
    for (const CropCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.root.x());
        const QImage crop = CropPortalPicture(picture, c.scale, c.root);
        EXPECT_EQ(crop.format(), QImage::Format_RGB32);
        EXPECT_EQ(crop, picture.copy(c.inPicture));
    }
}

TEST(CropPortalPicture, WhiteWhereTheRectangleLeavesThePicture) {
    const QImage picture = DistinctPicture({40, 30});
    const QImage crop = CropPortalPicture(picture, 1.0, QRect(-5, 20, 20, 20));
    ASSERT_EQ(crop.size(), QSize(20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && y < 10;
            EXPECT_EQ(crop.pixel(x, y), inside ? picture.pixel(x - 5, y + 20) : qRgb(255, 255, 255))
                << x << "," << y;
        }
}

// Two monitors side by side, as a screen cast streams them: one picture each, at each one's scale.
TEST(CropMonitorPictures, JoinsTheMonitorsUnderTheRectangleAtTheLargestScale) {
    const QImage left = DistinctPicture({100, 80});
    const QImage right = DistinctPicture({120, 80}).mirrored(true, false);
    const QList<MonitorPicture> sameScale{{left, {0, 0, 100, 80}}, {right, {100, 0, 120, 80}}};
    // Within one monitor: exactly that monitor's cut, in its own coordinates.
    EXPECT_EQ(CropMonitorPictures(sameScale, {110, 5, 20, 10}), right.copy(10, 5, 20, 10));
    // Across the boundary: each side from its own picture.
    const auto across = CropMonitorPictures(sameScale, {90, 10, 20, 30});
    ASSERT_TRUE(across);
    EXPECT_EQ(across->copy(0, 0, 10, 30), left.copy(90, 10, 10, 30));
    EXPECT_EQ(across->copy(10, 0, 10, 30), right.copy(0, 10, 10, 30));

    // The right monitor at scale 2: the whole is laid at 2, the left part doubled.
    const QImage sharp = DistinctPicture({240, 160});
    const QList<MonitorPicture> mixed{{left, {0, 0, 100, 80}}, {sharp, {100, 0, 120, 80}}};
    const auto joined = CropMonitorPictures(mixed, {95, 10, 10, 4});
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->size(), QSize(20, 8));
    EXPECT_EQ(joined->copy(10, 0, 10, 8), sharp.copy(0, 20, 10, 8));
    EXPECT_EQ(joined->copy(0, 0, 10, 8), left.copy(95, 10, 5, 4).scaled(10, 8));

    // Below both monitors: white, as off the screen.
    const auto below = CropMonitorPictures(sameScale, {95, 75, 10, 10});
    ASSERT_TRUE(below);
    EXPECT_EQ(below->pixel(2, 8), qRgb(255, 255, 255));
    EXPECT_EQ(below->pixel(2, 2), left.pixel(97, 77));
}

TEST(CropMonitorPictures, NothingFromAPictureThatDoesNotFitItsPlace) {
    const QImage picture = DistinctPicture({100, 90});
    EXPECT_FALSE(CropMonitorPictures({{picture, {0, 0, 100, 80}}}, {0, 0, 10, 10}));
    EXPECT_FALSE(CropMonitorPictures({{picture, {0, 0, 100, 90}}}, {200, 0, 10, 10}));
}

class TakePortalPictureTest : public testing::Test {
protected:
    QString Written(const QString &name, const QImage &picture) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    static void SetModified(const QString &path, const QDateTime &when) {
        const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
        ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
    }
    QTemporaryDir dir_;
    const QDateTime now_ = QDateTime::currentDateTimeUtc();
    const QImage picture_ = DistinctPicture({64, 48});
};

TEST_F(TakePortalPictureTest, AFileMadeForTheRequestIsReadAndRemoved) {
    const QString path = Written("out.png", picture_);
    EXPECT_EQ(TakePortalPicture(path, now_).convertToFormat(QImage::Format_RGB32), picture_);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TakePortalPictureTest, AnOlderFileIsReadButLeftAlone) {
    const QString path = Written("kept.png", picture_);
    SetModified(path, now_.addSecs(-60));
    EXPECT_EQ(TakePortalPicture(path, now_).convertToFormat(QImage::Format_RGB32), picture_);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(TakePortalPictureTest, LinksMissingFilesAndOtherFilesAreRefusedAndKept) {
    const QString target = Written("target.png", picture_);
    const QString link = dir_.filePath("link.png");
    ASSERT_TRUE(QFile::link(target, link));
    const QString text = dir_.filePath("text.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    for (const QString &path : {link, text, dir_.filePath("absent.png"), dir_.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(TakePortalPicture(path, now_), EPlatformError);
    }
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFile::symLinkTarget(link) == target);
}

// Another user's file at the name the portal gave (wlroots' portal always writes /tmp/out.png)
// would decide what is saved as the screen.
TEST_F(TakePortalPictureTest, AnotherUsersFileIsRefusedAndKept) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    const QString path = Written("out.png", picture_);
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_THROW(TakePortalPicture(path, now_), EPlatformError);
    EXPECT_TRUE(QFile::exists(path));
}

// A layout of two 8K-wide outputs is more than the toolkit lets a decoder allocate by default. It
// is read whatever was decoded before: a clipboard picture in between changes nothing.
TEST_F(TakePortalPictureTest, AWideLayoutIsReadAlikeBeforeAndAfterAClipboardPicture) {
    QImage layout(9600, 4320, QImage::Format_RGB32);
    layout.fill(qRgb(30, 60, 90));
    layout.setPixel(9599, 4319, qRgb(1, 2, 3));
    const QImage before = TakePortalPicture(Written("out.png", layout), now_);
    QByteArray clipboardBytes;
    QBuffer buffer(&clipboardBytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture_.save(&buffer, "PNG"));
    EXPECT_EQ(DecodePicture(clipboardBytes, QStringLiteral("image/png"))
                  .convertToFormat(QImage::Format_RGB32),
              picture_);
    const QImage after = TakePortalPicture(Written("out.png", layout), now_);
    EXPECT_EQ(before.convertToFormat(QImage::Format_RGB32), layout);
    EXPECT_EQ(after.convertToFormat(QImage::Format_RGB32), layout);
}

} // namespace
