// Captures whose screen is awaited (a Wayland session's portal answers later): the interface
// goes on meanwhile, one capture is under way at a time, and every caller hears how it ended.
#include "support/SeriesRunFixture.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Holds back the fake screen's answer so that a test can act while a capture is waiting. SetUp
// makes onPrepare store each ready callback in asked instead of calling it, and Answer later calls
// the newest one, with or without an error. The size of asked is therefore the number of requests
// still unanswered, which the tests use to tell a dropped press from a new capture. Single
// captures go to a folder of their own, where the saved files are counted.
class AwaitedCaptureTest : public SeriesRunFixture {
protected:
    const QString single = QDir::toNativeSeparators(cwd.File("single")) + QDir::separator();
    std::vector<std::function<void(std::exception_ptr)>> asked;

    void SetUp() override {
        SeriesRunFixture::SetUp();
        QDir().mkpath(single);
        frame.SaveDir_SnglCapture = single;
        frame.SaveSingleCaptureToSubDir = false;
        fakes.screen.onPrepare = [this](std::function<void(std::exception_ptr)> ready) {
            asked.push_back(std::move(ready));
        };
    }
    QStringList FilesIn(const QString &folder) const {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    // A run starts and its first tick falls due.
    void StartRunAndTick() {
        // The tick advances by exactly the interval, so one capture of the run falls due.
        frame.AutoSaveIntarval = 250;
        frame.SeriesCaptureClicked(nullptr);
        Tick(250);
    }
    // The screen arrives for the capture asked for last (or its error does).
    void Answer(std::exception_ptr error = nullptr) {
        ASSERT_FALSE(asked.empty());
        // Taken out of the list before it is called, so a request made from within the callback
        // can be added without disturbing it.
        auto ready = std::move(asked.back());
        asked.pop_back();
        ready(error);
    }
};

// Presses both buttons during one wait, lets a run's tick fall due as well, and then checks that a
// single picture results and the button works again.
TEST_F(AwaitedCaptureTest, PressesWhileTheScreenIsAwaitedAreDroppedAndTheWaitIsShown) {
    // Remembered before the press, to check later that the waiting hint was replaced by the
    // original.
    const QString hint = frame.singleCaptureButton->Hint();
    frame.SingleCaptureClicked(nullptr);
    frame.SingleCaptureClicked(nullptr);
    frame.Compact().singleCaptureButton->click();
    // Three presses, two on the frame and one on the compact view, made one request, and nothing
    // is grabbed before the answer.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(fakes.screen.grabs.empty());
    EXPECT_EQ(frame.singleCaptureButton->Hint(), UserTexts::CaptureWaitingHint());
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 1);
    EXPECT_EQ(frame.Compact().singleCaptureButton->ImageIndex(), 1);
    // A tick of a run falls due meanwhile: skipped too.
    StartRunAndTick();
    EXPECT_EQ(asked.size(), 1u);
    // The second click stops the run, so its later ticks cannot add captures to the counts below.
    frame.SeriesCaptureClicked(nullptr);

    Answer();
    // One grab and one file: the dropped presses and the skipped tick are not made up for
    // afterwards.
    EXPECT_EQ(fakes.screen.grabs.size(), 1u);
    EXPECT_EQ(FilesIn(single).size(), 1);
    EXPECT_EQ(frame.singleCaptureButton->Hint(), hint);
    EXPECT_TRUE(frame.AcknowledgeTimer->Enabled()); // the usual acknowledgement follows
    // The next press is a capture again.
    frame.SingleCaptureClicked(nullptr);
    // Answer emptied the list, so a size of 1 here is a new request.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(fakes.messages.messages.isEmpty() && fakes.messages.exceptions.isEmpty());
}

TEST_F(AwaitedCaptureTest, AFailedWaitShowsItsErrorAndEndsTheWaitingLook) {
    const QString hint = frame.singleCaptureButton->Hint();
    frame.SingleCaptureClicked(nullptr);
    // The error travels as an exception_ptr through the ready callback, the same way a successful
    // answer arrives, and its text must reach the user unchanged.
    Answer(std::make_exception_ptr(EPlatformError(QStringLiteral("no answer in time"))));
    EXPECT_EQ(fakes.messages.exceptions, QStringList{QStringLiteral("no answer in time")});
    EXPECT_EQ(frame.singleCaptureButton->Hint(), hint);
    EXPECT_EQ(frame.singleCaptureButton->ImageIndex(), 0);
    // The failed capture leaves no file behind, and the strip is on screen afterwards.
    EXPECT_TRUE(FilesIn(single).isEmpty());
    EXPECT_TRUE(frame.strip->isVisible());
}

// The run is stopped between the request and its answer. The late answer must not save into the
// series folder or the run's subfolder.
TEST_F(AwaitedCaptureTest, ATickWhoseRunWasStoppedMeanwhileSavesNothing) {
    StartRunAndTick();
    ASSERT_EQ(asked.size(), 1u);
    frame.SeriesCaptureClicked(nullptr);
    Answer();
    EXPECT_TRUE(FilesIn(series).isEmpty());
    EXPECT_TRUE(QDir(frame.Run().SubFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(AwaitedCaptureTest, TheCommandLineHearsWhenThePictureIsSavedAndASecondCaptureIsRefused) {
    const CommandReply first = frame.Perform(Command::Capture);
    // Asserted because calling an empty std::function would throw.
    ASSERT_TRUE(first.answerLater);
    std::optional<CommandReply> firstAnswer;
    first.answerLater([&](CommandReply reply) { firstAnswer = reply; });
    // Registering the callback must not answer it while the screen is still awaited.
    EXPECT_FALSE(firstAnswer);

    const CommandReply second = frame.Perform(Command::Capture);
    ASSERT_TRUE(second.answerLater);
    std::optional<CommandReply> secondAnswer;
    second.answerLater([&](CommandReply reply) { secondAnswer = reply; });
    // The refusal arrives during the registration itself, without any Answer, while the first
    // capture is still pending.
    ASSERT_TRUE(secondAnswer);
    EXPECT_FALSE(secondAnswer->ok);
    EXPECT_EQ(secondAnswer->text, UserTexts::CaptureUnderWay());

    Answer();
    ASSERT_TRUE(firstAnswer);
    EXPECT_TRUE(firstAnswer->ok) << firstAnswer->text.toStdString();
    ASSERT_EQ(FilesIn(single).size(), 1);
    // The reply's text is the absolute path of the one file saved, so the caller learns where the
    // picture went.
    EXPECT_EQ(firstAnswer->text, QDir(single).absoluteFilePath(FilesIn(single).first()));
}

} // namespace
