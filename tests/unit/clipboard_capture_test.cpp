/*
 * Checks how the frame saves pictures that appear on the clipboard. A test puts a picture into the
 * fake clipboard and announces a change; if the switch is on, the frame asks for the picture and
 * writes it to its clipboard folder, named after the fake clock. The fake can also hold its
 * answers back or fail to read, which covers late pictures, errors and a frame destroyed in the
 * meantime. The switch starts off, so a test that wants files has to click it first.
 */
#include "support/FrameFixture.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

// Destroy() ends the frame while the fakes live on, so a test can still question the clipboard
// afterwards. The frame reference must not be used from then on.
class ClipboardCaptureTest : public ::testing::Test {
protected:
    ScopedTempCurrentDir cwd;
    std::unique_ptr<FrameFixture> fixture = std::make_unique<FrameFixture>(cwd.File("tessora.ini"));
    FrameWindow &frame = *fixture->frame;
    FakeServices &fakes = fixture->fakes;
    const QString clips = QDir::toNativeSeparators(cwd.File("clips")) + QDir::separator();
    // Its pixels are undefined until SetUp fills them; each gets its own colour, so a shifted or
    // mirrored copy would be noticed.
    QImage picture{7, 5, QImage::Format_RGB32};

    void SetUp() override {
        QDir().mkpath(clips);
        frame.SaveDir_ClipboardCapture = clips;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                picture.setPixel(x, y, qRgb(x * 30, y * 50, 200));
    }
    // Announces a change without altering the content, so the picture or error must be set
    // beforehand. Announcing the same picture again saves it again.
    void Notify() { fakes.clipboard.Change(); }
    // Bare names sorted by name, without subfolders; tests put clips in front to open a file.
    QStringList Files() const { return QDir(clips).entryList(QDir::Files, QDir::Name); }
};

// Every change reaches the frame from its start; at its end it stops listening.
TEST_F(ClipboardCaptureTest, ChangesAreWatchedFromStartToExit) {
    // The frame listens even while the switch is off; the switch only decides whether a change is
    // acted on.
    EXPECT_TRUE(fakes.clipboard.Watched());
    frame.ClipboardCaptureClicked(nullptr);
    fakes.clipboard.picture = picture;
    Notify();
    EXPECT_EQ(Files().size(), 1);
    FakeClipboard &clipboard = fakes.clipboard;
    fixture->Destroy();
    EXPECT_FALSE(clipboard.Watched());
}

// One row of the table below. An empty expectedFiles means that nothing may be written, and no
// message may appear either.
struct SaveCase {
    const char *name;
    bool switchOn;
    bool hasPicture;
    int format;
    QStringList expectedFiles;
};

class ClipboardSaveTest : public ClipboardCaptureTest,
                          public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ClipboardSaveTest, SwitchFormatAndContentDecideTheFile) {
    const SaveCase &c = GetParam();
    if (c.switchOn)
        frame.ClipboardCaptureClicked(nullptr);
    if (c.hasPicture)
        fakes.clipboard.picture = picture;
    frame.SaveImgFormat = c.format;
    Notify();
    EXPECT_EQ(Files(), c.expectedFiles);
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
    // Clipboard pictures never become the reference that screen captures are compared with.
    EXPECT_TRUE(frame.Run().PrevImage.isNull());
    // With the switch on, the clipboard is read once even if it holds no picture or the format
    // code writes no file; with it off, it is not read at all.
    EXPECT_EQ(fakes.clipboard.reads, c.switchOn ? 1 : 0);
    // JPEG changes pixel values, so for format 2 only the file's name is checked.
    if (c.expectedFiles.size() == 1 && c.format != 2) {
        EXPECT_EQ(QImage(clips + c.expectedFiles[0]).convertToFormat(QImage::Format_RGB32),
                  picture);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardSaveTest,
    ::testing::Values(SaveCase{"off", false, true, 0, {}},
                      SaveCase{"no_picture", true, false, 0, {}},
                      SaveCase{"png", true, true, 0, {"20250713_142305_045.png"}},
                      SaveCase{"bmp", true, true, 1, {"20250713_142305_045.bmp"}},
                      SaveCase{"jpeg", true, true, 2, {"20250713_142305_045.jpg"}},
                      SaveCase{"other_format", true, true, 3, {}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ClipboardCaptureTest, DeletedFolderIsMadeAgainAndAnUnusableOneShowsTheMessage) {
    frame.ClipboardCaptureClicked(nullptr);
    fakes.clipboard.picture = picture;
    QDir(clips).removeRecursively();
    Notify();
    EXPECT_EQ(Files().size(), 1);
    // An empty folder cannot be made again the way the deleted one was, so this change ends in the
    // message.
    frame.SaveDir_ClipboardCapture.clear();
    Notify();
    // Exactly one message in total, so remaking the deleted folder was silent.
    EXPECT_EQ(fakes.messages.messages,
              QStringList{"保存失敗。保存可能なフォルダを指定してください。"});
    frame.OpenClipboardFolderClicked(nullptr);
    EXPECT_EQ(fakes.messages.messages.last(), QString("保存先フォルダを指定してください。"));
    EXPECT_TRUE(fakes.shell.opened.isEmpty());
}

TEST_F(ClipboardCaptureTest, UnreadablePictureShowsOneErrorBoxAndTheNextGoodOneIsSaved) {
    frame.ClipboardCaptureClicked(nullptr);
    fakes.clipboard.unreadable = true;
    int nested = 0;
    fakes.messages.onShow = [&] {
        // More failing notifications while the box is open: no second box.
        ++nested;
        Notify();
        Notify();
    };
    Notify();
    // The hook runs once per box; a second box would have raised the count.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(fakes.messages.exceptions, QStringList{"unreadable clipboard picture"});
    EXPECT_TRUE(Files().isEmpty());
    // A failed read leaves the switch on, which is why the next good picture is saved without
    // another click.
    EXPECT_TRUE(frame.ClipboardCaptureOn);
    // Detached because it refers to the local counter and would announce further changes from any
    // later box.
    fakes.messages.onShow = nullptr;
    fakes.clipboard.unreadable = false;
    fakes.clipboard.picture = picture;
    Notify();
    EXPECT_EQ(Files().size(), 1);
}

// The owner sends when it likes: the picture is named after the change that announced it, and a
// read still under way at exit never reaches the frame that is gone.
TEST_F(ClipboardCaptureTest, PictureArrivingLaterIsNamedAfterItsChangeAndExitDropsReadsUnderWay) {
    frame.ClipboardCaptureClicked(nullptr);
    fakes.clipboard.picture = picture;
    fakes.clipboard.holdReads = true;
    Notify();
    // The clock moves on between the change and the answer, so a name taken at the answer would
    // differ from the expected one.
    fakes.clock.Advance(1500);
    EXPECT_TRUE(Files().isEmpty());
    fakes.clipboard.AnswerHeldReads();
    EXPECT_EQ(Files(), QStringList{"20250713_142305_045.png"});

    // Starts a second read that is still held when the frame goes. Answering it must neither reach
    // the destroyed frame nor add a file.
    Notify();
    FakeClipboard &clipboard = fakes.clipboard;
    fixture->Destroy();
    clipboard.AnswerHeldReads();
    EXPECT_EQ(Files().size(), 1);
}

// PNG keeps transparency as it came; BMP and JPEG have none and show it as on a white page.
TEST_F(ClipboardCaptureTest, TransparencyIsKeptInPngAndShownOverWhiteInBmpAndJpeg) {
    QImage withAlpha(3, 1, QImage::Format_ARGB32);
    withAlpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    withAlpha.setPixel(1, 0, qRgba(10, 20, 30, 255));
    withAlpha.setPixel(2, 0, qRgba(200, 100, 50, 128));
    fakes.clipboard.picture = withAlpha;
    frame.ClipboardCaptureClicked(nullptr);
    struct Case {
        int format;
        QRgb expected[3];
        int tolerance;
    };
    // Over white, the pixel with alpha 128 becomes 200 * 128/255 + 255 * 127/255 = 227 in red, and
    // likewise 177 and 152. BMP may be off by one for rounding and JPEG by 8 for its compression,
    // while PNG must match exactly.
    const Case cases[] = {
        {0, {qRgba(0, 0, 0, 0), qRgba(10, 20, 30, 255), qRgba(200, 100, 50, 128)}, 0},
        {1, {qRgb(255, 255, 255), qRgb(10, 20, 30), qRgb(227, 177, 152)}, 1},
        {2, {qRgb(255, 255, 255), qRgb(10, 20, 30), qRgb(227, 177, 152)}, 8},
    };
    for (const Case &c : cases) {
        // Removes the previous format's file so that the first name in the folder is the one
        // written in this round.
        for (const QString &name : Files())
            QFile::remove(clips + name);
        frame.SaveImgFormat = c.format;
        fakes.clock.Advance(1);
        Notify();
        const QImage saved =
            QImage(clips + Files().value(0)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(saved.size(), withAlpha.size()) << c.format;
        for (int x = 0; x < 3; ++x) {
            const QRgb got = saved.pixel(x, 0), want = c.expected[x];
            // Compares blue, green, red and alpha in turn, so a lost or invented alpha value fails
            // as well.
            for (const int shift : {0, 8, 16, 24})
                EXPECT_LE(std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)),
                          c.tolerance)
                    << "format " << c.format << " pixel " << x << " got " << std::hex << got;
        }
    }
}

TEST_F(ClipboardCaptureTest, SwitchFlipsTheImagesOnBothToolbars) {
    // Clicked on the compact toolbar here and through the frame's handler below; both ways must
    // flip the one switch and both buttons' images, 5 for on and 4 for off.
    frame.Compact().clipboardCaptureButton->click();
    EXPECT_TRUE(frame.ClipboardCaptureOn);
    EXPECT_EQ(frame.clipboardCaptureButton->ImageIndex(), 5);
    EXPECT_EQ(frame.Compact().clipboardCaptureButton->ImageIndex(), 5);
    frame.ClipboardCaptureClicked(nullptr);
    EXPECT_FALSE(frame.ClipboardCaptureOn);
    EXPECT_EQ(frame.clipboardCaptureButton->ImageIndex(), 4);
    EXPECT_EQ(frame.Compact().clipboardCaptureButton->ImageIndex(), 4);
    EXPECT_EQ(fakes.clipboard.reads, 0); // switching does not look at the clipboard
    frame.OpenClipboardFolderClicked(nullptr);
    // The folder is handed to the shell exactly as configured, trailing separator included.
    EXPECT_EQ(fakes.shell.opened, QStringList{clips});
}

TEST_F(ClipboardCaptureTest, PicturesArrivingInOneMillisecondAreAllKept) {
    frame.ClipboardCaptureClicked(nullptr);
    fakes.clipboard.picture = picture;
    for (int i = 0; i < 3; ++i)
        Notify();
    // The fake clock stands still, so all three want the same name; the second and third get _1
    // and _2 instead of overwriting.
    EXPECT_EQ(Files(), (QStringList{"20250713_142305_045.png", "20250713_142305_045_1.png",
                                    "20250713_142305_045_2.png"}));
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
}

} // namespace
