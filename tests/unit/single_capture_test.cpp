/*
 * Drives the single capture button of a real frame window against a fake screen, clock, shell and
 * message box, and checks the files, folders and messages that result. A press grabs the screen,
 * names the file and its dated folder after the fake clock, and records that folder in the
 * session, where the open-folder button later looks for it. Success is acknowledged by a changed
 * button picture on both toolbars until a timer ticks; a failed save shows a message instead. The
 * last test follows a capture into the continuous run, which shares the reference picture with it.
 */
#include "support/FrameFixture.h"

#include "platform/controls/Timer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Member order matters: the fixture's settings path and the single folder both come from cwd, and
// the two references bind into the fixture, so cwd must be built first and destroyed last.
class SingleCaptureTest : public ::testing::Test {
protected:
    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    FakeServices &fakes = fixture.fakes;
    // Ends in a separator, so the tests can append a dated folder name directly.
    const QString single = QDir::toNativeSeparators(cwd.File("single")) + QDir::separator();

    void SetUp() override {
        QDir().mkpath(single);
        fakes.screen.screen = QImage(1920, 1080, QImage::Format_RGB32);
        fakes.screen.screen.fill(Qt::darkCyan);
        frame.SaveDir_SnglCapture = single;
        frame.show();
        QCoreApplication::processEvents();
    }
    QStringList FilesIn(const QString &folder) const {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(SingleCaptureTest, PressWritesIntoTheDatedFolderAndAcknowledgesOnBothToolbars) {
    // Switched off first, so that finding the timer enabled after the press proves the press
    // started it.
    frame.AcknowledgeTimer->SetEnabled(false);
    frame.SingleCaptureClicked(frame.singleCaptureButton);
    EXPECT_EQ(frame.Session().SingleCaptureDir, single + "20250713" + QDir::separator());
    // The fixture's clock stands at 14:23:05.045 on 13 July 2025, and the name carries it down to
    // the millisecond.
    EXPECT_EQ(FilesIn(frame.Session().SingleCaptureDir), QStringList{"20250713_142305_045.png"});
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 1);
    EXPECT_EQ(frame.Compact().singleCaptureButton->ImageIndex(), 1);
    EXPECT_TRUE(frame.AcknowledgeTimer->Enabled());
    // The flash ends at the timer's tick, on both toolbars.
    QSignalSpy tick(frame.AcknowledgeTimer, &TTimer::Timer);
    ASSERT_TRUE(tick.wait(5000));
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 0);
    EXPECT_EQ(frame.Compact().singleCaptureButton->ImageIndex(), 0);
    EXPECT_FALSE(frame.AcknowledgeTimer->Enabled());
}

TEST_F(SingleCaptureTest, PressesAcrossMidnightUseTwoFoldersAndTheButtonOpensTheNewer) {
    fakes.clock.now = QDateTime(QDate(2025, 7, 13), QTime(23, 59, 59, 950));
    frame.SingleCaptureClicked(nullptr);
    // 23:59:59.950 plus 100 ms is 00:00:00.050 the next day, so both the folder and the file name
    // must change date.
    fakes.clock.Advance(100);
    frame.Compact()
        .singleCaptureButton->click(); // the compact window's button calls the same handler
    const QString newer = single + "20250714" + QDir::separator();
    EXPECT_EQ(FilesIn(single + "20250713"), QStringList{"20250713_235959_950.png"});
    EXPECT_EQ(FilesIn(newer), QStringList{"20250714_000000_050.png"});
    EXPECT_EQ(frame.Session().SingleCaptureDir, newer);
    frame.OpenSingleFolderClicked(nullptr);
    EXPECT_EQ(fakes.shell.opened, QStringList{newer});
}

TEST_F(SingleCaptureTest, WithTheOptionOffCapturesGoToTheFolderButTheButtonOpensTheLastDatedOne) {
    frame.SingleCaptureClicked(nullptr);
    const QString dated = frame.Session().SingleCaptureDir;
    frame.SaveSingleCaptureToSubDir = false;
    fakes.clock.Advance(1000);
    frame.SingleCaptureClicked(nullptr);
    // Only plain files are listed, so the dated subfolder made by the first press does not show up
    // here.
    EXPECT_EQ(FilesIn(single), QStringList{"20250713_142306_045.png"});
    // A capture without the dated subfolder leaves the session's folder as it was, which is why
    // the open button still goes to the dated one.
    EXPECT_EQ(frame.Session().SingleCaptureDir, dated);
    frame.OpenSingleFolderClicked(nullptr);
    // Once the dated folder is gone, the button falls back to the setting's folder.
    QDir(dated).removeRecursively();
    frame.OpenSingleFolderClicked(nullptr);
    EXPECT_EQ(fakes.shell.opened, (QStringList{dated, single}));
}

// No folder set (it could not be made at start-up) is no folder, with or without the dated
// subfolder: never a dated folder at the root.
TEST_F(SingleCaptureTest, EmptyFolderSettingIsUnusableWithOrWithoutTheDatedSubfolder) {
    frame.SaveDir_SnglCapture.clear();
    const QString rootDated = QDir::rootPath() + "20250713";
    const bool existedBefore = QFileInfo::exists(rootDated);
    // The destructor also runs when an ASSERT leaves the test early. A folder that was there
    // before the test is kept, and the final check is skipped for it.
    struct RemoveWhatTheFaultMade {
        QString path;
        bool keep;
        ~RemoveWhatTheFaultMade() {
            if (!keep)
                QDir(path).removeRecursively();
        }
    } cleanup{rootDated, existedBefore};
    bool grabbed = false;
    fakes.screen.onGrab = [&grabbed] { grabbed = true; };
    for (bool dated : {true, false}) {
        SCOPED_TRACE(dated);
        frame.SaveSingleCaptureToSubDir = dated;
        frame.SingleCaptureClicked(nullptr);
        EXPECT_EQ(frame.Session().SingleCaptureDir, QString());
        // Stops the test here if there is no message, because last() needs a list that is not
        // empty.
        ASSERT_FALSE(fakes.messages.messages.isEmpty());
        EXPECT_EQ(fakes.messages.messages.last(),
                  QString("保存失敗。保存可能なフォルダを指定してください。"));
        EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 0);
    }
    // The flag is never cleared between the presses, so it shows that at least one of them got as
    // far as grabbing the screen before the save failed.
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(fakes.messages.messages.size(), 2);
    if (!existedBefore) {
        EXPECT_FALSE(QFileInfo::exists(rootDated));
    }
}

TEST_F(SingleCaptureTest, DeletedParentFolderShowsTheMessageAndNoAcknowledgement) {
    frame.AcknowledgeTimer->SetEnabled(false);
    QDir(single).removeRecursively();
    frame.SingleCaptureClicked(nullptr);
    EXPECT_EQ(fakes.messages.messages,
              QStringList{"保存失敗。保存可能なフォルダを指定してください。"});
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 0);
    EXPECT_FALSE(frame.AcknowledgeTimer->Enabled());
    // The save does not bring a deleted parent folder back; it fails instead.
    EXPECT_FALSE(QFileInfo::exists(single));
    // The open-folder button then has no folder to open.
    frame.OpenSingleFolderClicked(nullptr);
    EXPECT_EQ(fakes.messages.messages.last(), QString("保存先フォルダを指定してください。"));
    EXPECT_TRUE(fakes.shell.opened.isEmpty());
}

TEST_F(SingleCaptureTest, FormatOutsideTheThreeStillAcknowledges) {
    frame.SaveImgFormat = 3;
    frame.SingleCaptureClicked(nullptr);
    // Format 3 writes no file and yet the press is acknowledged. The list is empty for a folder
    // that does not exist too, so this says nothing about whether the folder was made.
    EXPECT_TRUE(FilesIn(frame.Session().SingleCaptureDir).isEmpty());
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 1);
}

TEST_F(SingleCaptureTest, SingleCaptureBecomesTheReferenceButANewRunStillKeepsItsFirstTick) {
    frame.SingleCaptureClicked(nullptr);
    // The capture is stored as the run's reference picture, as wide as the client area and 38
    // pixels less high.
    EXPECT_EQ(frame.Run().PrevImage.size(), QSize(frame.ClientWidth(), frame.ClientHeight() - 38));
    frame.SeriesCaptureClicked(nullptr);
    fakes.clock.Advance(1000);
    // Emitting the timer's signal runs one tick at once, without waiting in real time. The two
    // grabs expected below are the single capture and this tick, so starting the run grabs nothing
    // by itself.
    emit frame.Run().TickTimer().Timer();
    // Same screen as the single capture: the run's first picture is kept all the same.
    EXPECT_EQ(fakes.screen.grabs.size(), 2u);
    EXPECT_EQ(QDir(frame.Run().SubFolder()).entryList(QDir::Files).size(), 1);
}

} // namespace
