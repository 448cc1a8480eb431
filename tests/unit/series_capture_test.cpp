#include "support/SeriesRunFixture.h"

#include "platform/controls/Timer.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace {

const QString kIdleHint = QStringLiteral("連続キャプチャ");

QString CountdownHint(int minutes) {
    return QStringLiteral("連続保存中。\n残り時間 %1分 ").arg(minutes);
}

class SeriesCaptureTest : public SeriesRunFixture {
protected:
    int Captures() const { return int(fakes.screen.grabs.size()); }
};

TEST_F(SeriesCaptureTest, StartSetsTheRunningLookAndTheTimerButTakesNoPicture) {
    fakes.clock.now = QDateTime(QDate(2025, 7, 13), QTime(9, 5, 30));
    frame.AutoSaveIntarval = 250;
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_TRUE(frame.Run().Running());
    EXPECT_EQ(frame.Run().SubFolder(), series + "20250713_0905" + QDir::separator());
    EXPECT_FALSE(QFileInfo::exists(frame.Run().SubFolder()));
    EXPECT_EQ(frame.seriesCaptureButton->ImageIndex(), 3);
    EXPECT_EQ(frame.Compact().seriesCaptureButton->ImageIndex(), 3);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), kIdleHint);
    EXPECT_TRUE(frame.Run().TickTimer().Enabled());
    EXPECT_EQ(frame.Run().TickTimer().Interval(), 250);
    EXPECT_EQ(Captures(), 0);
    // Before the first picture the open-folder button opens the setting's folder.
    frame.OpenSeriesFolderClicked(nullptr);
    EXPECT_EQ(fakes.shell.opened, QStringList{series});
    Tick(250);
    EXPECT_EQ(QDir(frame.Run().SubFolder()).entryList(QDir::Files),
              QStringList{"20250713_090530_250.png"});
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), CountdownHint(60));
    EXPECT_EQ(frame.Compact().seriesCaptureButton->Hint(), CountdownHint(60));
    // Stopping from the compact window resets both buttons.
    frame.Compact().seriesCaptureButton->click();
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_FALSE(frame.Run().TickTimer().Enabled());
    for (TToolButton *button : {frame.seriesCaptureButton, frame.Compact().seriesCaptureButton}) {
        EXPECT_EQ(button->ImageIndex(), 2);
        EXPECT_EQ(button->Hint(), kIdleHint);
    }
}

// A window of the program over the captured area would be pictured: the tick is held, and the
// run goes on once the window has gone from the area.
TEST_F(SeriesCaptureTest, ATickIsHeldWhileAnotherWindowOfTheProgramIsOverTheArea) {
    const QRect client = frame.ClientRect();
    const QPoint areaTopLeft = frame.mapToGlobal(client.topLeft());
    const QPoint areaBottomRight = frame.mapToGlobal(client.bottomRight());
    QWidget box;
    box.resize(120, 60);
    struct Case {
        const char *where;
        std::optional<QPoint> at; // nullopt: not shown
        bool held;
    };
    const Case cases[] = {
        {"inside the area", areaTopLeft + QPoint(40, 40), true},
        {"over the area's top-left corner only", areaTopLeft - QPoint(100, 50), true},
        {"left of the frame", QPoint(areaTopLeft.x() - 200, areaTopLeft.y()), false},
        {"below the frame", QPoint(areaTopLeft.x(), areaBottomRight.y() + 40), false},
        {"hidden", std::nullopt, false},
    };
    frame.SeriesCaptureClicked(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        box.setVisible(c.at.has_value());
        if (c.at)
            box.move(*c.at);
        QCoreApplication::processEvents();
        const int before = Captures();
        Tick(1000);
        EXPECT_EQ(Captures(), c.held ? before : before + 1);
    }
}

struct RunCase {
    const char *name;
    int periodMinutes;
    int intervalMs;
    int expectedCaptures;
    std::optional<QList<int>> hintsSeen; // countdown values in order of first appearance
};

class SeriesRunLengthTest : public SeriesCaptureTest,
                            public ::testing::WithParamInterface<RunCase> {};

TEST_P(SeriesRunLengthTest, RunsForPeriodPlusOneMinutesThenEndsWithTheMessage) {
    const RunCase &c = GetParam();
    frame.AutoSavePeriod = c.periodMinutes;
    frame.AutoSaveIntarval = c.intervalMs;
    frame.SeriesCaptureClicked(nullptr);
    QList<int> hints;
    int ticks = 0;
    while (frame.Run().Running() && ticks < 1'000'000) {
        Tick(c.intervalMs);
        ++ticks;
        const QString hint = frame.seriesCaptureButton->Hint();
        if (hint != kIdleHint) {
            const int minutes = hint.section(' ', 1, 1).chopped(1).toInt();
            if (hints.isEmpty() || hints.last() != minutes)
                hints << minutes;
        }
    }
    EXPECT_EQ(Captures(), c.expectedCaptures);
    if (c.hintsSeen)
        EXPECT_EQ(hints, *c.hintsSeen);
    else
        EXPECT_EQ((QList<int>{hints.first(), hints.last()}), (QList<int>{c.periodMinutes - 10, 0}));
    EXPECT_EQ(fakes.messages.messages, QStringList{"連続保存を終了しました。"});
    EXPECT_FALSE(frame.Run().TickTimer().Enabled());
    EXPECT_EQ(frame.seriesCaptureButton->ImageIndex(), 2);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), kIdleHint);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesRunLengthTest,
                         ::testing::Values(RunCase{"one_minute", 1, 1000, 119, QList<int>{1, 0}},
                                           RunCase{"zero_minutes", 0, 1000, 59, QList<int>{0}},
                                           RunCase{"negative", -5, 1000, 0, QList<int>{}},
                                           RunCase{"long_interval", 1, 100000, 1, QList<int>{0}},
                                           RunCase{"across_days", 2000, 600000, 200, std::nullopt}),
                         [](const auto &test) { return std::string(test.param.name); });

// Setting the clock during a run (by hand, or a time server's step) neither ends the run early nor
// lengthens it, nor moves the countdown; the pictures' names follow the clock as set.
class SeriesClockStepTest : public SeriesCaptureTest,
                            public ::testing::WithParamInterface<qint64> {};

TEST_P(SeriesClockStepTest, RunLengthAndCountdownIgnoreTheStep) {
    const qint64 step = GetParam();
    const QDateTime start = fakes.clock.now;
    frame.AutoSavePeriod = 1;
    frame.SeriesCaptureClicked(nullptr);
    QList<int> hints;
    int ticks = 0;
    while (frame.Run().Running() && ticks < 300) {
        if (ticks == 5)
            fakes.clock.StepWall(step);
        Tick(1000);
        ++ticks;
        const QString hint = frame.seriesCaptureButton->Hint();
        const int minutes = hint.section(' ', 1, 1).chopped(1).toInt();
        if (hint != kIdleHint && (hints.isEmpty() || hints.last() != minutes))
            hints << minutes;
    }
    EXPECT_EQ(Captures(), 119);
    EXPECT_EQ(hints, (QList<int>{1, 0}));
    EXPECT_EQ(fakes.messages.messages, QStringList{"連続保存を終了しました。"});
    const QString sixth = start.addMSecs(6000 + step).toString("yyyyMMdd_HHmmss_zzz") + ".png";
    EXPECT_TRUE(QFileInfo::exists(frame.Run().SubFolder() + sixth)) << sixth.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, SeriesClockStepTest,
                         ::testing::Values(qint64(120'000), qint64(-3'600'000), qint64(86'400'000)),
                         [](const auto &test) {
                             return (test.param < 0 ? "back_" : "forward_") +
                                    std::to_string(std::abs(test.param) / 1000) + "s";
                         });

TEST_F(SeriesCaptureTest, LongRunCountsDownAcrossDays) {
    frame.AutoSavePeriod = 2000;
    frame.SeriesCaptureClicked(nullptr);
    Tick(qint64(1999) * 60000 + 59999);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), CountdownHint(1));
    Tick(1);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), CountdownHint(0));
    Tick(59999);
    EXPECT_TRUE(frame.Run().Running());
    Tick(1); // 2001 whole minutes
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_EQ(Captures(), 3);
}

TEST_F(SeriesCaptureTest, TwoRunsInTheSameMinuteShareAFolderAndALaterPlainRunStillOpensIt) {
    frame.SeriesCaptureClicked(nullptr);
    Tick(1000);
    frame.SeriesCaptureClicked(nullptr);
    const QString first = frame.Run().SubFolder();
    fakes.clock.Advance(20000);
    frame.SeriesCaptureClicked(nullptr);
    Tick(1000);
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_EQ(frame.Run().SubFolder(), first);
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 2);
    // A run with the option off writes into the setting's folder; the button opens the subfolder.
    frame.SaveSeriesCaptureToSubDir = false;
    frame.SeriesCaptureClicked(nullptr);
    Tick(1000);
    EXPECT_EQ(QDir(series).entryList(QDir::Files).size(), 1);
    frame.OpenSeriesFolderClicked(nullptr);
    EXPECT_EQ(fakes.shell.opened, QStringList{first});
}

// A tick that cannot save ends the run before its box opens, so the box never comes back and the
// toolbar is in reach once it is confirmed; a new press starts a new run.
struct FailingTickCase {
    const char *name;
    bool switchOptionOnDuringRun; // the option switched on with no earlier run: empty folder
    bool limitFileSize;           // a file size limit makes the write fail: a write error
    const char *expectedMessage;  // the plain message, or nullptr for the error box
    const char *errorNames;       // text the error box names
};

class FailingTickTest : public SeriesCaptureTest,
                        public ::testing::WithParamInterface<FailingTickCase> {};

TEST_P(FailingTickTest, EndsTheRunBeforeItsBoxOpensAndANewPressStartsAgain) {
    const FailingTickCase &c = GetParam();
    fakes.clock.now = QDateTime(QDate(2025, 7, 13), QTime(14, 23, 5, 45));
    frame.SaveSeriesCaptureToSubDir = false;
    frame.SeriesCaptureClicked(nullptr);
    if (c.switchOptionOnDuringRun)
        frame.SaveSeriesCaptureToSubDir = true; // the run has no subfolder yet
    // A file size limit makes the write fail (with the reason, not the signal), root or not.
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.limitFileSize) {
        rlimit limit = previousLimit;
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }

    int boxes = 0;
    fakes.messages.onShow = [&] {
        ++boxes;
        // Behind the open box the run is already over on both toolbars.
        EXPECT_FALSE(frame.Run().Running());
        EXPECT_FALSE(frame.Run().TickTimer().Enabled());
        for (TToolButton *button :
             {frame.seriesCaptureButton, frame.Compact().seriesCaptureButton}) {
            EXPECT_EQ(button->ImageIndex(), 2);
            EXPECT_EQ(button->Hint(), kIdleHint);
        }
        // A tick already queued when the box opened does nothing.
        Tick(1000);
    };
    Tick(1000);
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(boxes, 1);
    // Nothing partial is left behind, hidden or not.
    EXPECT_EQ(QDir(series).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    if (c.expectedMessage) {
        EXPECT_EQ(fakes.messages.messages, QStringList{QString::fromUtf8(c.expectedMessage)});
        EXPECT_TRUE(fakes.messages.exceptions.isEmpty());
    } else {
        ASSERT_EQ(fakes.messages.exceptions.size(), 1);
        EXPECT_TRUE(fakes.messages.exceptions[0].contains(c.errorNames));
        EXPECT_TRUE(fakes.messages.messages.isEmpty());
    }
    EXPECT_EQ(Captures(), 1);

    // Once the cause is gone, the start button runs again as usual.
    fakes.messages.onShow = nullptr;
    frame.SaveSeriesCaptureToSubDir = false;
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_TRUE(frame.Run().Running());
    EXPECT_EQ(frame.seriesCaptureButton->ImageIndex(), 3);
    Tick(1000);
    EXPECT_EQ(QDir(series).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(boxes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailingTickTest,
    ::testing::Values(FailingTickCase{"OptionSwitchedOnWithoutAnEarlierRun", true, false,
                                      "保存失敗。保存可能なフォルダを指定してください。", nullptr},
                      FailingTickCase{"WriteError", false, true, nullptr,
                                      "20250713_142306_045.png"}),
    [](const auto &test) { return std::string(test.param.name); });

// The box for settings that cannot be written opens while the frame is being destroyed, after the
// compact window is gone; its own event loop must run neither a tick nor the end of the
// single-capture acknowledgement.
TEST_F(SeriesCaptureTest, ExitBoxRunsNoTickAndNoAcknowledgementWhileItIsOpen) {
    frame.SaveDir_SnglCapture = series;
    frame.SaveSingleCaptureToSubDir = false;
    frame.AutoSaveIntarval = 20;
    frame.SeriesCaptureClicked(nullptr);
    frame.SingleCaptureClicked(nullptr); // acknowledged for 200 ms from now
    ASSERT_TRUE(frame.AcknowledgeTimer->Enabled());
    QDir().mkdir(cwd.File("tessora.ini")); // a folder where the settings file should go
    TToolButton *const singleButton = frame.singleCaptureButton;
    int capturesAtBox = -1, capturesAfter = -1, imageAfter = -1;
    fakes.messages.onShow = [&] {
        capturesAtBox = Captures();
        QTest::qWait(600); // the box's own loop: timers would fall due many times
        capturesAfter = Captures();
        imageAfter = singleButton->ImageIndex();
    };
    FakeMessages &messages = fakes.messages;
    fixture.Destroy();
    ASSERT_EQ(messages.exceptions.size(), 1);
    EXPECT_TRUE(messages.exceptions[0].endsWith("に書き込めません"));
    EXPECT_EQ(capturesAfter, capturesAtBox);
    EXPECT_EQ(imageAfter, 1);
}

// Unlike a write error, an unreadable screen does not pass: the run stops with its one box, so
// that closing the box does not just let the next tick open another.
TEST_F(SeriesCaptureTest, UnreadableScreenStopsTheRunWithOneBoxAndWritesNothing) {
    frame.SeriesCaptureClicked(nullptr);
    fakes.screen.grabError = QStringLiteral("画面を読み取れません");
    Tick(1000);
    EXPECT_EQ(fakes.messages.exceptions, QStringList{"画面を読み取れません"});
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_FALSE(frame.Run().TickTimer().Enabled());
    EXPECT_EQ(frame.seriesCaptureButton->ImageIndex(), 2);
    EXPECT_EQ(QDir(frame.Run().SubFolder()).entryList(QDir::Files), QStringList{});
}

// A grabber that streams the screen for a run (a Wayland session's screen cast) must learn of
// every start, and of every way a run ends, or the compositor would record on after it.
TEST_F(SeriesCaptureTest, TheGrabberIsToldOfEachRunsIntervalAndOfEveryEnd) {
    const QString settingsFile = cwd.File("tessora.ini");
    frame.AutoSaveIntarval = 200;
    frame.AutoSavePeriod = 0;
    const auto startRun = [&] {
        frame.SeriesCaptureClicked(nullptr);
        EXPECT_EQ(fakes.screen.runsStarted.back(),
                  std::make_pair(std::chrono::milliseconds(200), settingsFile));
    };
    startRun(); // ended by the button
    Tick(200);
    EXPECT_EQ(fakes.screen.runsEnded, 0);
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_EQ(fakes.screen.runsEnded, 1);
    startRun(); // ended by its period
    Tick(61 * 1000);
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_EQ(fakes.screen.runsEnded, 2);
    startRun(); // ended by a failing tick
    fakes.screen.grabError = QStringLiteral("画面を読み取れません");
    Tick(200);
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_EQ(fakes.screen.runsEnded, 3);
    startRun(); // ended by the program's end
    fixture.Destroy();
    EXPECT_EQ(fakes.screen.runsEnded, 4);
    EXPECT_EQ(fakes.screen.runsStarted.size(), 4u);
}

// The end of a run is announced (the tray's notice) with the folder that holds its pictures, once
// for a stop or the time up; a run ended by a failure has its box and no notice.
TEST_F(SeriesCaptureTest, EachEndButAFailureIsAnnouncedWithTheFolderOfItsPictures) {
    QSignalSpy ended(&frame.Run(), &ContinuousRun::Ended);
    const auto endsAnnouncing = [&](const QString &folder) {
        EXPECT_FALSE(frame.Run().Running());
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended.takeFirst().at(0).toString(), folder);
    };
    frame.AutoSavePeriod = 0;
    frame.SeriesCaptureClicked(nullptr);
    Tick(1000);
    frame.SeriesCaptureClicked(nullptr); // stopped after a picture: its subfolder
    endsAnnouncing(frame.Run().SubFolder());
    fakes.clock.Advance(60000);
    frame.SeriesCaptureClicked(nullptr);
    frame.SeriesCaptureClicked(nullptr); // stopped before its subfolder was made
    endsAnnouncing(series);
    frame.SaveSeriesCaptureToSubDir = false;
    frame.SeriesCaptureClicked(nullptr);
    Tick(61 * 1000); // its time is up
    endsAnnouncing(series);
    frame.SeriesCaptureClicked(nullptr);
    fakes.screen.grabError = QStringLiteral("画面を読み取れません");
    Tick(1000); // a failed tick
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_TRUE(ended.isEmpty());
    fakes.screen.grabError.reset();
    QDir(series).removeRecursively();
    frame.SeriesCaptureClicked(nullptr);
    frame.SeriesCaptureClicked(nullptr); // no folder at all
    endsAnnouncing(QString());
}

// Grabs slower than the interval (a Wayland session's screenshots) make the pictures come further
// apart than set: the button's hint says so for as long as it lasts, in both windows.
TEST_F(SeriesCaptureTest, TheHintSaysWhenGrabsTakeLongerThanTheInterval) {
    const QString slow = CountdownHint(60) + QStringLiteral("\n画面の取得に約650ミリ秒かかるため、"
                                                            "指定の間隔より遅れて保存しています。");
    frame.AutoSaveIntarval = 200;
    frame.SeriesCaptureClicked(nullptr);
    Tick(200);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), CountdownHint(60));
    fakes.screen.fallsBehind = std::chrono::milliseconds(650);
    Tick(200);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), slow);
    EXPECT_EQ(frame.Compact().seriesCaptureButton->Hint(), slow);
    fakes.screen.fallsBehind.reset();
    Tick(200);
    EXPECT_EQ(frame.seriesCaptureButton->Hint(), CountdownHint(60));
}

TEST_F(SeriesCaptureTest, OpenFolderButtonWithNoFolderShowsTheMessageAndCreatesNothing) {
    QDir(series).removeRecursively();
    frame.OpenSeriesFolderClicked(nullptr);
    EXPECT_EQ(fakes.messages.messages, QStringList{"保存先フォルダを指定してください。"});
    EXPECT_FALSE(QFileInfo::exists(series));
}

// A clock set back during a run (a correction, the end of summer time) repeats the names of
// earlier ticks: every picture is kept, the repeated ones under the smallest free suffix.
TEST_F(SeriesCaptureTest, ClockSetBackDuringARunKeepsEveryPicture) {
    frame.NotSaveSimilarImage = false;
    frame.SeriesCaptureClicked(nullptr);
    for (int tick = 0; tick < 30; ++tick) {
        if (tick == 20)
            fakes.clock.StepWall(-10000);
        Tick(1000);
    }
    const QStringList files = QDir(frame.Run().SubFolder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 30);
    // Ticks 0..19 wrote 14:23:06..25; ticks 20..29 repeat 14:23:16..25.
    EXPECT_TRUE(files.contains("20250713_142315_045.png"));
    EXPECT_FALSE(files.contains("20250713_142315_045_1.png"));
    EXPECT_TRUE(files.contains("20250713_142316_045_1.png"));
    EXPECT_TRUE(files.contains("20250713_142325_045_1.png"));
    EXPECT_FALSE(files.contains("20250713_142325_045_2.png"));
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
}

} // namespace
