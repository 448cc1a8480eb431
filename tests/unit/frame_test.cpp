/*
 * Runs the main frame window against the fixture's fake screen and message box, and checks its
 * start state, its layout, its window states and where captures are saved. Most tests change the
 * real widget, let the event loop run, and then read geometry, visibility or button state, because
 * the window reacts through events. The layout tests turn on one rule: a client width below 650
 * swaps the toolbar for a thin strip and a separate compact window. The last tests build their own
 * fixture, since the settings file or working folder has to be prepared before the frame is
 * constructed.
 */
#include "support/FolderHelpers.h"
#include "support/FrameFixture.h"

#include "platform/controls/Timer.h"
#include "platform/qt/FileNameCodec.h"

#include <QFileInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pixels on one side between the window's outer edge and its client area; a full width or height
// includes it twice.
constexpr int kFrameInset = FrameWindow::SizingFrameWidth + FrameWindow::InnerBorderWidth;

class FrameTest : public ::testing::Test {
protected:
    // The temporary working folder has to exist before the fixture, because the frame derives its
    // default folders from the current directory and creates them during construction. The
    // reference below is valid only as long as the fixture keeps its frame.
    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;

    // Takes client sizes, as the layout rule does, and adds the inset on both sides to get the
    // outer size. Events are processed before returning, so callers can check the new layout at
    // once.
    void ResizeClient(int width, int height = 400) {
        frame.resize(width + 2 * kFrameInset, height + 2 * kFrameInset);
        QCoreApplication::processEvents();
    }
};

TEST_F(FrameTest, ConstructionTakesDefaultsCreatesFoldersAndDoesNotWriteTheFile) {
    const QString cwdPrefix = QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator();
    EXPECT_EQ(frame.SaveDir_SnglCapture, cwdPrefix + "SingleImg" + QDir::separator());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, cwdPrefix + "SeriesImg" + QDir::separator());
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, cwdPrefix + "ClipBrdImg" + QDir::separator());
    for (const char *name : {"SingleImg", "SeriesImg", "ClipBrdImg"})
        EXPECT_TRUE(QFileInfo(cwd.File(name)).isDir()) << name;
    EXPECT_FALSE(QFileInfo::exists(cwd.File("tessora.ini")));
    EXPECT_EQ(frame.SaveImgFormat, 0);
    EXPECT_EQ(frame.AutoSaveIntarval, 1000);
    EXPECT_EQ(frame.AutoSavePeriod, 60);
    EXPECT_EQ(frame.ThresholdSimilarity, 100);
    EXPECT_TRUE(frame.NotSaveSimilarImage);
    EXPECT_TRUE(frame.SaveSingleCaptureToSubDir);
    EXPECT_TRUE(frame.SaveSeriesCaptureToSubDir);
    EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);
    EXPECT_FALSE(frame.IncldCntrlArea_SeriesCapture);
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_FALSE(frame.ClipboardCaptureOn);
    EXPECT_TRUE(frame.Session().SingleCaptureDir.isEmpty());
    EXPECT_TRUE(frame.Run().SubFolder().isEmpty());
    EXPECT_TRUE(frame.Run().PrevImage.isNull());
    // The two timers start differently: the series timer waits for a run, while the acknowledge
    // timer is already on and switches itself off at its first tick.
    EXPECT_FALSE(frame.Run().TickTimer().Enabled());
    EXPECT_TRUE(frame.AcknowledgeTimer->Enabled());
    EXPECT_EQ(frame.AcknowledgeTimer->Interval(), 200);
}

TEST_F(FrameTest, StartsWithTheClientSizeAndTheToolbarCentredFromTheOuterWidth) {
    EXPECT_EQ(frame.ClientWidth(), 1044);
    EXPECT_EQ(frame.ClientHeight(), 601);
    EXPECT_EQ(frame.toolbar->width(), FrameWindow::ToolBarWidth);
    // Centring uses the outer width, not the client width of 1044; 650 is the width of the
    // toolbar.
    EXPECT_EQ(frame.toolbar->x(), (frame.width() - 650) / 2);
    EXPECT_EQ(frame.captureArea->pos(), frame.ClientRect().topLeft());
    EXPECT_FALSE(frame.captureArea->isVisible());
}

struct LayoutCase {
    int clientWidth;
    bool compact;
};

class FrameLayoutTest : public FrameTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FrameLayoutTest, LayoutRuleFollowsTheClientWidth) {
    frame.show();
    ResizeClient(GetParam().clientWidth);
    const bool compact = GetParam().compact;
    EXPECT_EQ(frame.strip->width(), GetParam().clientWidth);
    EXPECT_EQ(frame.strip->height(), compact ? 15 : 38);
    EXPECT_EQ(frame.strip->palette().color(QPalette::Window),
              compact ? QColor(66, 192, 233) : QColor(240, 240, 240));
    EXPECT_EQ(frame.toolbar->isVisible(), !compact);
    EXPECT_EQ(frame.Compact().isVisible(), compact);
    // The strip stays aligned to the bottom of the client area.
    EXPECT_EQ(frame.strip->geometry().bottom(), frame.ClientRect().bottom());
    EXPECT_EQ(frame.toolbar->x(), (frame.width() - 650) / 2);
}

// 650 and 649 sit on either side of the limit: the toolbar still fits at exactly its own width,
// and one pixel less switches to the compact layout.
INSTANTIATE_TEST_SUITE_P(Widths, FrameLayoutTest,
                         ::testing::Values(LayoutCase{650, false}, LayoutCase{649, true},
                                           LayoutCase{700, false}, LayoutCase{300, true}));

TEST_F(FrameTest, ToolbarLeftTruncatesTowardZeroForANarrowFrame) {
    frame.show();
    // (641 - 650) / 2 is -9 / 2, which C++ integer division makes -4. Rounding down would give -5.
    frame.resize(641, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.toolbar->x(), -4);
}

TEST_F(FrameTest, NarrowWideNarrowShowsAndHidesTheCompactWindow) {
    frame.show();
    ResizeClient(700);
    EXPECT_FALSE(frame.Compact().isVisible());
    ResizeClient(600);
    EXPECT_TRUE(frame.Compact().isVisible());
    // Closed by the user, it comes back at the next narrow resize.
    frame.Compact().close();
    EXPECT_FALSE(frame.Compact().isVisible());
    // Closing the compact window leaves the layout alone: the strip stays thin, and only the next
    // resize event brings the window back. That is why 590 is used below instead of 600 again,
    // which would change nothing.
    EXPECT_EQ(frame.strip->height(), 15);
    ResizeClient(590);
    EXPECT_TRUE(frame.Compact().isVisible());
    ResizeClient(700);
    EXPECT_FALSE(frame.Compact().isVisible());
    EXPECT_EQ(frame.strip->height(), 38);
}

// The compact window has no taskbar button: iconified, nothing would bring it back. Each row
// iconifies it at some moment and says whether it must be in view at the end.
struct IconifiedCompactCase {
    // Becomes part of the gtest name, so it has to be unique and made of letters, digits or
    // underscores only.
    const char *name;
    bool frameMinimisedFirst; // the program minimised: the window manager iconifies both
    bool frameRestored;
    int clientWidthAfter; // 0: no resize
    bool inView;
};

class IconifiedCompactTest : public FrameTest,
                             public ::testing::WithParamInterface<IconifiedCompactCase> {};

TEST_P(IconifiedCompactTest, ComesBackWheneverTheFrameIsInViewAndNarrow) {
    const IconifiedCompactCase &c = GetParam();
    frame.show();
    ResizeClient(600);
    ASSERT_TRUE(frame.Compact().isVisible());
    if (c.frameMinimisedFirst)
        frame.setWindowState(Qt::WindowMinimized);
    // When both are minimised the frame goes first, so that the compact window's state change
    // finds the frame already minimised and must not be undone.
    frame.Compact().setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    if (c.frameRestored)
        frame.setWindowState(Qt::WindowNoState);
    if (c.clientWidthAfter)
        ResizeClient(c.clientWidthAfter);
    QCoreApplication::processEvents();
    // Qt still reports an iconified window as visible, so the minimised flag has to be checked as
    // well.
    EXPECT_EQ(frame.Compact().isVisible() && !(frame.Compact().windowState() & Qt::WindowMinimized),
              c.inView);
}

// Alone, the compact window returns at once; with a minimised frame it stays down until the frame
// is restored or gets a narrow resize. The last row ends at width 700, where the full toolbar is
// in use and the compact window has to be hidden.
INSTANTIATE_TEST_SUITE_P(
    Moments, IconifiedCompactTest,
    ::testing::Values(IconifiedCompactCase{"AloneWhileTheFrameIsNarrow", false, false, 0, true},
                      IconifiedCompactCase{"WithTheFrameThatIsStillMinimised", true, false, 0,
                                           false},
                      IconifiedCompactCase{"WithTheFrameThenRestored", true, true, 0, true},
                      IconifiedCompactCase{"WithTheFrameThenNarrowResize", true, false, 590, true},
                      IconifiedCompactCase{"AloneThenWideResize", false, false, 700, false}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(FrameTest, HasAMinimumSizeThatKeepsTheStripUsable) {
    frame.show();
    frame.resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_GE(frame.ClientWidth(), 100);
    // Measured against the full strip, although the thin one is showing at this width, so capture
    // rows remain in either layout.
    EXPECT_GE(frame.ClientHeight() - FrameWindow::FullStripHeight, 12) << "rows to capture";
    EXPECT_TRUE(frame.Compact().isVisible());
    EXPECT_EQ(frame.strip->geometry(),
              QRect(kFrameInset, frame.height() - kFrameInset - 15, frame.ClientWidth(), 15));
}

TEST_F(FrameTest, MaximiseButtonTogglesAndChangesOnlyTheFramesHint) {
    frame.show();
    EXPECT_EQ(frame.maximizeButton->Hint(), QString("最大化"));
    // The click comes from the compact window's button, yet it is the frame that maximises and the
    // frame's button that changes its hint. The compact button keeps its text.
    frame.MaximizeClicked(frame.Compact().maximizeButton);
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame.maximizeButton->Hint(), QString("最大化解除"));
    EXPECT_EQ(frame.Compact().maximizeButton->Hint(), QString("最大化"));
    frame.MaximizeClicked(frame.maximizeButton);
    EXPECT_FALSE(frame.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame.maximizeButton->Hint(), QString("最大化"));
    // Minimised: nothing happens.
    frame.setWindowState(Qt::WindowMinimized);
    frame.MaximizeClicked(frame.maximizeButton);
    EXPECT_EQ(frame.windowState(), Qt::WindowMinimized);
    EXPECT_EQ(frame.maximizeButton->Hint(), QString("最大化"));
}

TEST_F(FrameTest, FlashTimerTicksOnceAfterStartAndStops) {
    // Puts both buttons in a non-resting state, so the zeros below prove that the tick reset them.
    frame.singleCaptureButton->setImageIndex(1);
    frame.Compact().singleCaptureButton->setImageIndex(1);
    QSignalSpy ticks(frame.AcknowledgeTimer, &TTimer::Timer);
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_FALSE(frame.AcknowledgeTimer->Enabled());
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 0);
    EXPECT_EQ(frame.Compact().singleCaptureButton->ImageIndex(), 0);
    // 300 ms is longer than the 200 ms interval, so a timer left running would have ticked a
    // second time by now.
    QTest::qWait(300);
    EXPECT_EQ(ticks.count(), 1);
}

TEST_F(FrameTest, MovesEndingWithinTwoPixelsOfAWorkAreaEdgeSnapFlush) {
    frame.resize(500, 300);
    frame.show();
    QCoreApplication::processEvents();
    const QRect work = frame.screen()->availableGeometry();
    const auto moveTo = [&](int x, int y) {
        frame.move(x, y);
        QCoreApplication::processEvents();
        return frame.pos();
    };
    // One pixel away snaps and two pixels away stays, so the distance has to be less than two. The
    // later calls show that this holds from either side of an edge, and for both axes in one move.
    EXPECT_EQ(moveTo(work.left() + 1, work.top() + 50), QPoint(work.left(), work.top() + 50));
    EXPECT_EQ(moveTo(work.left() + 2, work.top() + 50), QPoint(work.left() + 2, work.top() + 50));
    EXPECT_EQ(moveTo(work.left() + 40, work.top() - 1), QPoint(work.left() + 40, work.top()));
    // Uses left plus width because QRect::right() is one less than that sum.
    const int flushRight = work.left() + work.width() - frame.width();
    const int flushBottom = work.top() + work.height() - frame.height();
    EXPECT_EQ(moveTo(flushRight + 1, flushBottom - 1), QPoint(flushRight, flushBottom));
    // Resizing does not snap, even when the left edge ends up next to the work area's.
    frame.setGeometry(work.left() + 1, work.top() + 50, 520, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.x(), work.left() + 1);
}

TEST_F(FrameTest, ToolbarsCarryTheirHintsAndStartImages) {
    struct Button {
        TToolButton *button;
        const char *hint;
        int image;
    };
    const Button buttons[] = {
        {frame.singleCaptureButton, "シングルキャプチャ", 0},
        {frame.openSingleFolderButton, "シングルキャプチャ保存先", 6},
        {frame.seriesCaptureButton, "連続キャプチャ", 2},
        {frame.openSeriesFolderButton, "連続キャプチャ画像保存先", 6},
        {frame.clipboardCaptureButton, "クリップボード画像自動保存", 4},
        {frame.openClipboardFolderButton, "クリップボード画像保存先", 6},
        {frame.settingsButton, "設定", 7},
        {frame.minimizeButton, "最小化", 8},
        {frame.maximizeButton, "最大化", 9},
        {frame.exitButton, "終了", 10},
        {frame.Compact().singleCaptureButton, "１", 0},
        {frame.Compact().seriesCaptureButton, "連続キャプチャ", 2},
        {frame.Compact().clipboardCaptureButton, "クリップボード画像自動保存", 4},
        {frame.Compact().maximizeButton, "最大化", 9},
        {frame.Compact().exitButton, "終了", 10},
    };
    for (const Button &b : buttons) {
        EXPECT_EQ(b.button->Hint(), QString::fromUtf8(b.hint))
            << b.button->objectName().toStdString();
        EXPECT_EQ(b.button->ImageIndex(), b.image) << b.button->objectName().toStdString();
    }
    // Each button is followed by a step of 61 and each separator by a step of 10, as in 61, 122,
    // 132. The entries pair by index with the items below, so both lists have to change together.
    const int lefts[] = {0, 61, 122, 132, 193, 254, 264, 325, 386, 396, 457, 518, 579};
    const QList<QWidget *> items = {frame.singleCaptureButton,
                                    frame.openSingleFolderButton,
                                    frame.separator1,
                                    frame.seriesCaptureButton,
                                    frame.openSeriesFolderButton,
                                    frame.separator2,
                                    frame.clipboardCaptureButton,
                                    frame.openClipboardFolderButton,
                                    frame.separator3,
                                    frame.settingsButton,
                                    frame.minimizeButton,
                                    frame.maximizeButton,
                                    frame.exitButton};
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->x(), lefts[i]) << items[i]->objectName().toStdString();
    EXPECT_EQ(frame.toolbar->toolTip(), QString("Tessora"));
}

// A failed ASSERT ends only this helper. The file is closed on return, so a fixture built
// afterwards reads the complete contents.
void PutFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A folder typed into the file by hand may lack its separator: file names must still go inside.
TEST(FrameSettingsTest, FolderSettingsReadWithoutASeparatorGetOne) {
    ScopedTempCurrentDir cwd;
    const QString base = QDir::toNativeSeparators(cwd.Path());
    ASSERT_TRUE(QDir(cwd.Path()).mkdir("shots"));
    // Three forms of folder: absolute without a separator, absolute with one, and relative. The
    // second must not get another separator, and the relative one gains only the separator and is
    // not made absolute.
    PutFile(cwd.File("tessora.ini"), "[Capture]\nSaveDir_SnglCapture=" + base.toUtf8() +
                                         "/shots\nSaveDir_SeriesCapture=" + base.toUtf8() +
                                         "/series/\nSaveDir_ClipboardCapture=clips\n");
    FrameFixture fixture(cwd.File("tessora.ini"));
    EXPECT_EQ(fixture.frame->SaveDir_SnglCapture, base + "/shots/");
    EXPECT_EQ(fixture.frame->SaveDir_SeriesCapture, base + "/series/");
    EXPECT_EQ(fixture.frame->SaveDir_ClipboardCapture, "clips/");
    // With the dated subfolder off, the image lands directly in the configured folder, so a
    // missing separator would show up as a file named "shots20250713_142305_045.png" beside it.
    fixture.frame->SaveSingleCaptureToSubDir = false;
    fixture.fakes.screen.screen = QImage(64, 64, QImage::Format_RGB32);
    fixture.frame->show();
    fixture.frame->SingleCaptureClicked(nullptr);
    EXPECT_EQ(QDir(cwd.File("shots")).entryList(QDir::Files),
              QStringList{"20250713_142305_045.png"});
    EXPECT_FALSE(QFileInfo::exists(cwd.File("shots20250713_142305_045.png")));
}

// A working folder removed before the start is no folder: the defaults stay unset instead of
// naming folders at the root, and a single capture reports the unusable folder.
TEST(FrameSettingsTest, RemovedWorkingFolderLeavesTheDefaultFoldersUnset) {
    CurrentDirGuard guard;
    QTemporaryDir keep;
    // Kept outside the folder that is about to be removed, so the settings path stays usable.
    const QString settings = keep.filePath("tessora.ini");
    const QByteArray gone = QFile::encodeName(keep.filePath("gone"));
    // After these three calls the process stands in a directory that no longer has a path, so
    // there is no base for the default folders.
    ASSERT_EQ(mkdir(gone.constData(), 0700), 0);
    ASSERT_EQ(chdir(gone.constData()), 0);
    ASSERT_EQ(rmdir(gone.constData()), 0);
    // What the fault would make at the root is removed again; what was there stays.
    struct RemoveWhatTheFaultMade {
        QStringList made;
        RemoveWhatTheFaultMade() {
            for (const char *name : {"SingleImg", "SeriesImg", "ClipBrdImg", "20250713"}) {
                // Only names absent at this moment are noted, so this object has to be created
                // before the fixture. Created later, it would take newly made folders for existing
                // ones and leave them behind.
                if (!QFileInfo::exists(QDir::rootPath() + name))
                    made << QDir::rootPath() + name;
            }
        }
        // Also runs when an ASSERT leaves the test early. The fixture is declared later, so the
        // frame is already gone when the folders are removed.
        ~RemoveWhatTheFaultMade() {
            for (const QString &path : made)
                QDir(path).removeRecursively();
        }
    } cleanup;
    FrameFixture fixture(settings);
    FrameWindow &frame = *fixture.frame;
    EXPECT_EQ(frame.SaveDir_SnglCapture, QString());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, QString());
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, QString());
    fixture.fakes.screen.screen = QImage(64, 64, QImage::Format_RGB32);
    frame.show();
    // An empty folder joined with the dated subfolder must not turn into a path such as /20250713;
    // the capture has to end in the message instead.
    frame.SingleCaptureClicked(nullptr); // with the dated subfolder on
    EXPECT_EQ(fixture.fakes.messages.messages,
              QStringList{"保存失敗。保存可能なフォルダを指定してください。"});
    for (const QString &path : cleanup.made)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// A working folder whose name is not valid UTF-8 keeps its bytes: the default folders are made in
// it and the captures land there.
TEST(FrameSettingsTest, WorkingFolderNotValidUtf8HoldsTheDefaultFoldersAndTheCaptures) {
    CurrentDirGuard guard;
    QTemporaryDir keep;
    // In UTF-8 the byte E9 opens a three-byte sequence, so at the end of a name it is invalid. The
    // path is kept as a QByteArray so that no conversion can alter it.
    const QByteArray odd = QFile::encodeName(keep.path()) + "/caf\xE9";
    ASSERT_EQ(mkdir(odd.constData(), 0700), 0);
    ASSERT_EQ(chdir(odd.constData()), 0);
    const QString settings = keep.filePath("tessora.ini");
    {
        FrameFixture fixture(settings);
        FrameWindow &frame = *fixture.frame;
        // Compared as encoded bytes, since the byte E9 has no ordinary decoded character that
        // could be written as the expected text.
        EXPECT_EQ(EncodeFileName(frame.SaveDir_SnglCapture), odd + "/SingleImg/");
        EXPECT_EQ(EncodeFileName(frame.SaveDir_ClipboardCapture), odd + "/ClipBrdImg/");
        fixture.fakes.screen.screen = QImage(64, 64, QImage::Format_RGB32);
        frame.show();
        frame.SingleCaptureClicked(nullptr);
        EXPECT_TRUE(fixture.fakes.messages.messages.isEmpty());
        // The settings file is read after this block, so the frame has to be destroyed first. The
        // frame reference must not be used past this point.
        fixture.Destroy(); // writes the settings file
    }
    struct stat info {};
    // Calls the system with the raw bytes, so the check does not depend on the file name
    // conversion it is testing.
    EXPECT_EQ(stat((odd + "/SingleImg/20250713/20250713_142305_045.png").constData(), &info), 0);
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("SaveDir_SnglCapture=" + odd + "/SingleImg/\n"));
}

} // namespace
