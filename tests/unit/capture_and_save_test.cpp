/*
 * Runs the frame's CaptureAndSave against fake services and checks everything it leaves behind.
 * The pixels come from an image held by the fake screen, which records each grabbed rectangle and
 * can call a hook during a grab. The results go to a temporary folder as files named after the
 * fake capture time. Besides the return value, the tests look at the files, the reference picture
 * in Run().PrevImage, the strip's visibility and the message boxes, since a failure must leave a
 * defined state in all of them.
 */
#include "support/FrameFixture.h"

#include "core/PlatformError.h"
#include "session/BeneathStripGrab.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace {

// A screen of distinct pixels so any misplaced rectangle shows.
QImage PatternScreen(int width, int height) {
    // The blue term keeps pixels apart where red or green wraps: (251, 0) has red 0 like (0, 0),
    // but its blue is 1757 % 256 = 221 instead of 0.
    QImage screen(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            screen.setPixel(x, y, qRgb(x % 251, y % 241, (x * 7 + y * 13) % 256));
    return screen;
}

// Searches subfolders too and returns paths that begin with the given folder. A missing folder
// also gives an empty list, so tests that care whether the folder was made check that separately.
QStringList FilesIn(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order; sorting lets tests compare whole lists.
    files.sort();
    return files;
}

// Member order matters here: cwd comes first because the fixture's ini path lies in it, and frame
// and fakes are references into the fixture.
class CaptureAndSaveTest : public ::testing::Test {
protected:
    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    FakeServices &fakes = fixture.fakes;
    // Ends in a separator because the routine puts the file name directly behind the folder text,
    // as FolderWithoutTrailingSeparatorIsJoinedUnchanged shows.
    const QString shots = QDir::toNativeSeparators(cwd.File("shots")) + QDir::separator();

    void SetUp() override {
        fakes.screen.screen = PatternScreen(1920, 1080);
        frame.move(100, 50);
        // The additional 14 in each direction is what the frame takes around its client, leaving a
        // client of 800 by 500.
        frame.resize(800 + 14, 500 + 14);
        frame.show();
        QCoreApplication::processEvents();
    }
    // The screen rectangle a grab should cover. The strip takes the lowest 38 rows of the client,
    // so without it the height is 500 - 38 = 462; the origin is the same in both cases.
    QRect ExpectedArea(bool withStrip) const {
        const QPoint origin = frame.mapToGlobal(frame.ClientRect().topLeft());
        return QRect(origin, QSize(800, withStrip ? 500 : 500 - 38));
    }
};

TEST_F(CaptureAndSaveTest, WritesTheClientAreaAboveTheStripNamedAfterTheCaptureTime) {
    // The arguments are, in order: compare with the reference picture, include the strip's area,
    // and the target folder.
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, shots));
    ASSERT_EQ(fakes.screen.grabs.size(), 1u);
    EXPECT_EQ(fakes.screen.grabs[0], ExpectedArea(false));
    const QStringList files = FilesIn(shots);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], QDir::fromNativeSeparators(shots) + "20250713_142305_045.png");
    const QImage saved(files[0]);
    // PNG loses nothing, so the pixels must match exactly. Both sides need the same format first,
    // because QImage's comparison treats pictures of different formats as unequal.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              fakes.screen.screen.copy(ExpectedArea(false)));
    // The picture becomes the new reference even though no comparison was asked for.
    EXPECT_EQ(frame.Run().PrevImage, saved.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(frame.strip->isVisible());
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
}

TEST_F(CaptureAndSaveTest, IncludingTheStripHidesItForTheGrabAndShowsItAgain) {
    bool stripHiddenDuringGrab = false;
    // Starts at -1 so that a hook that never ran cannot pass for a grab without a sync. The
    // expected 1 means the screen was synced between hiding the strip and grabbing.
    int syncsBeforeGrab = -1;
    fakes.screen.onGrab = [&] {
        stripHiddenDuringGrab = !frame.strip->isVisible();
        syncsBeforeGrab = fakes.screen.syncs;
    };
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, true, shots));
    EXPECT_TRUE(stripHiddenDuringGrab);
    EXPECT_EQ(syncsBeforeGrab, 1);
    EXPECT_EQ(fakes.screen.grabs.at(0), ExpectedArea(true));
    EXPECT_TRUE(frame.strip->isVisible());
}

// The screen still shows the strip where it was drawn for the first grabs after hiding it, as it
// does while the window manager and a compositor catch up.
TEST_F(CaptureAndSaveTest, IncludingTheStripWaitsUntilTheScreenNoLongerShowsIt) {
    // Taken before the strip is painted in. QImage shares its data until one copy is written to,
    // so the painting below leaves this one untouched.
    const QImage desktop = fakes.screen.screen;
    const QImage look = DrawnStripLook(*frame.strip);
    const QRect area = ExpectedArea(true);
    // Paints the strip's look along the bottom edge of the area, where it would stand. The painter
    // is a temporary and finishes at the end of the statement, before any grab reads the image.
    QPainter(&fakes.screen.screen)
        .drawImage(QPoint(area.left(), area.top() + area.height() - look.height()), look);
    // The fake counts a grab before it calls the hook and takes the pixels afterwards, so the
    // fourth grab is the first to see the clean desktop. The capture must then stop at exactly
    // four.
    fakes.screen.onGrab = [&] {
        if (fakes.screen.grabs.size() == 4)
            fakes.screen.screen = desktop;
    };
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, true, shots));
    EXPECT_EQ(fakes.screen.grabs.size(), 4u);
    const QStringList files = FilesIn(shots);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QImage(files[0]).convertToFormat(QImage::Format_RGB32), desktop.copy(area));
}

TEST_F(CaptureAndSaveTest, AStripThatNeverLeavesTheScreenIsAnErrorAndNothingIsSaved) {
    const QImage look = DrawnStripLook(*frame.strip);
    const QRect area = ExpectedArea(true);
    QPainter(&fakes.screen.screen)
        .drawImage(QPoint(area.left(), area.top() + area.height() - look.height()), look);
    const QImage reference = frame.Run().PrevImage;
    EXPECT_THROW(frame.Session().CaptureAndSave(true, true, shots), EPlatformError);
    EXPECT_TRUE(FilesIn(shots).isEmpty());
    // Equal cache keys mean the very same image data, so even a replacement with identical pixels
    // would be noticed.
    EXPECT_EQ(frame.Run().PrevImage.cacheKey(), reference.cacheKey());
    EXPECT_TRUE(frame.strip->isVisible());
}

// One row of the table below. The name becomes the test's suffix, and sameAsReference chooses
// between a reference equal to the coming capture and a small black one.
struct SimilarityCase {
    const char *name;
    bool checkSimilar;
    bool notSaveSimilar;
    int threshold;
    bool sameAsReference;
    bool expectSaved;
};

class CaptureSimilarityTest : public CaptureAndSaveTest,
                              public ::testing::WithParamInterface<SimilarityCase> {};

// A capture is dropped only if the caller asks for the check, the frame's switch is on and the
// similarity reaches the threshold. A dropped capture returns false, shows no message and leaves
// the old reference in place.
TEST_P(CaptureSimilarityTest, DropsAtOrAboveTheThresholdAndKeepsTheReferenceThen) {
    const SimilarityCase &c = GetParam();
    frame.NotSaveSimilarImage = c.notSaveSimilar;
    frame.ThresholdSimilarity = c.threshold;
    QImage reference = c.sameAsReference ? fakes.screen.screen.copy(ExpectedArea(false))
                                         : QImage(10, 10, QImage::Format_RGB32);
    if (!c.sameAsReference)
        reference.fill(Qt::black);
    frame.Run().PrevImage = reference;
    EXPECT_EQ(frame.Session().CaptureAndSave(c.checkSimilar, false, shots), c.expectSaved);
    EXPECT_EQ(FilesIn(shots).size(), c.expectSaved ? 1 : 0);
    if (c.expectSaved)
        EXPECT_EQ(frame.Run().PrevImage, fakes.screen.screen.copy(ExpectedArea(false)));
    else
        EXPECT_EQ(frame.Run().PrevImage.cacheKey(), reference.cacheKey());
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
}

// Equal pictures are dropped at 100 but kept at 101, so a threshold above 100 never drops. At
// threshold 1 even the black 10 by 10 reference counts as similar, while at 100 it does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureSimilarityTest,
    ::testing::Values(SimilarityCase{"equal_drops", true, true, 100, true, false},
                      SimilarityCase{"threshold_1_drops_anything", true, true, 1, false, false},
                      SimilarityCase{"above_100_keeps", true, true, 101, true, true},
                      SimilarityCase{"different_keeps", true, true, 100, false, true},
                      SimilarityCase{"test_off_keeps", true, false, 100, true, true},
                      SimilarityCase{"no_check_keeps", false, true, 100, true, true}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(CaptureAndSaveTest, UnusableFolderShowsTheMessageAfterReplacingTheReference) {
    const QString missingParent = cwd.File("no/such/") + QDir::separator();
    // The first folder lacks its parent as well, and the second is empty. Both must give the same
    // message, and the parent must not be created on the way.
    for (const QString &folder : {missingParent, QString()}) {
        // Cleared on each pass so that the second folder cannot succeed on what the first one left
        // behind.
        frame.Run().PrevImage = QImage();
        fakes.messages.messages.clear();
        EXPECT_FALSE(frame.Session().CaptureAndSave(false, true, folder));
        EXPECT_EQ(fakes.messages.messages,
                  QStringList{"保存失敗。保存可能なフォルダを指定してください。"});
        EXPECT_FALSE(frame.Run().PrevImage.isNull());
        EXPECT_TRUE(frame.strip->isVisible());
    }
    EXPECT_FALSE(QFileInfo::exists(cwd.File("no")));
}

TEST_F(CaptureAndSaveTest, FormatCodeOutsideTheThreeWritesNothingButSucceeds) {
    // The codes with a file type are 0 for PNG, 1 for BMP and 2 for JPEG. With 3 the folder is
    // still made and the reference still replaced.
    frame.SaveImgFormat = 3;
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, shots));
    EXPECT_TRUE(QFileInfo(shots).isDir());
    EXPECT_TRUE(FilesIn(shots).isEmpty());
    EXPECT_FALSE(frame.Run().PrevImage.isNull());
}

TEST_F(CaptureAndSaveTest, FolderWithoutTrailingSeparatorIsJoinedUnchanged) {
    const QString folder = QDir::toNativeSeparators(cwd.File("Shots"));
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(FilesIn(folder).isEmpty());
    // The name is appended to "Shots" as it stands, so the picture lands beside the folder, which
    // is created but stays empty.
    EXPECT_TRUE(QFileInfo::exists(cwd.File("Shots20250713_142305_045.png")));
}

// A repeated time stamp (the clock set back) never costs the earlier picture.
TEST_F(CaptureAndSaveTest, SameTimeStampKeepsBothPictures) {
    frame.SaveImgFormat = 1;
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, shots));
    fakes.screen.screen.fill(Qt::red);
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, shots));
    // The later picture gets the suffix _1. The plain name sorts first because '.' comes before
    // '_'.
    EXPECT_EQ(FilesIn(shots), (QStringList{shots + "20250713_142305_045.bmp",
                                           shots + "20250713_142305_045_1.bmp"}));
    // The pattern's red is x % 251, at most 250, so no pixel of the first picture can be pure red.
    // BMP keeps the colours exact.
    EXPECT_NE(QImage(shots + "20250713_142305_045.bmp").pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(QImage(shots + "20250713_142305_045_1.bmp").pixel(3, 3), qRgb(255, 0, 0));
}

TEST_F(CaptureAndSaveTest, AreaWithoutPixelsWritesNothingAndKeepsTheReference) {
    // Below the frame's own minimum size, which this routine must not rely on: the client is
    // exactly as tall as the strip.
    frame.setMinimumSize(0, 0);
    // The client is now 38 rows high; without the strip 38 - 38 = 0 rows remain, and with it there
    // are 38.
    frame.resize(800 + 14, 38 + 14);
    QCoreApplication::processEvents();
    const QImage reference(5, 5, QImage::Format_RGB32);
    frame.Run().PrevImage = reference;
    EXPECT_FALSE(frame.Session().CaptureAndSave(false, false, shots));
    EXPECT_TRUE(fakes.screen.grabs.empty());
    EXPECT_EQ(frame.Run().PrevImage.cacheKey(), reference.cacheKey());
    EXPECT_FALSE(QFileInfo::exists(shots));
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
    // With the strip included there are pixels again.
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, true, shots));
}

TEST_F(CaptureAndSaveTest, WriteErrorIsRaisedWithThePathAndTheStripComesBack) {
    // A file size limit makes the write fail with its reason (not the signal), root or not.
    frame.SaveImgFormat = 1;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit previous = limit;
    // Ignored before the limit is lowered, since the signal's default action ends the process;
    // ignored, the write fails with an error code instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down, so an ordinary user can raise it again. A BMP of 800 by 500
    // needs at least 1,200,000 bytes at three per pixel, far beyond 4096.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::optional<QString> message;
    try {
        frame.Session().CaptureAndSave(false, true, shots);
    } catch (const EPlatformError &error) {
        message = error.Message();
    }
    // Limit and handler are restored before any assertion, because a failing ASSERT leaves the
    // function at once and later tests would inherit them.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(message.has_value()) << "expected a write error";
    EXPECT_TRUE(message->contains("20250713_142305_045.bmp")) << message->toStdString();
    // The file that was begun must be gone, not left cut short.
    EXPECT_TRUE(FilesIn(shots).isEmpty());
    EXPECT_TRUE(frame.strip->isVisible());
}

TEST_F(CaptureAndSaveTest, UnreadableScreenIsRaisedWritesNothingAndKeepsTheReference) {
    const QImage reference(5, 5, QImage::Format_RGB32);
    frame.Run().PrevImage = reference;
    fakes.screen.grabError = QStringLiteral("画面を読み取れません");
    // Both ways are tried because only the one with the strip hides it, and it has to come back
    // after the error too.
    for (const bool withStrip : {false, true}) {
        try {
            frame.Session().CaptureAndSave(false, withStrip, shots);
            FAIL() << "expected the grab error";
        } catch (const EPlatformError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("画面を読み取れません"));
        }
        EXPECT_TRUE(frame.strip->isVisible());
    }
    EXPECT_EQ(frame.Run().PrevImage.cacheKey(), reference.cacheKey());
    EXPECT_FALSE(QFileInfo::exists(shots));
}

// The window system's own word on where the window is wins over its logical position, which
// does not map onto device pixels by one rule across monitors.
TEST_F(CaptureAndSaveTest, AreaIsPlacedFromTheWindowsDevicePosition) {
    // Far from the (100, 50) the frame was moved to, so a rectangle computed from the logical
    // position cannot match. The client's inset within the frame is added to this origin.
    fakes.screen.windowOrigin = QPoint(1333, 77);
    EXPECT_TRUE(frame.Session().CaptureAndSave(false, false, shots));
    const QPoint inset = frame.ClientRect().topLeft();
    EXPECT_EQ(fakes.screen.grabs.at(0), QRect(QPoint(1333, 77) + inset, QSize(800, 500 - 38)));
}

} // namespace
