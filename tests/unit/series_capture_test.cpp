#include "support/SeriesRunFixture.h"

#include "platform/Timer.h"

#include <gtest/gtest.h>
#include <optional>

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
    frame.ToolButton5Click(nullptr);
    EXPECT_TRUE(frame.SeriesCaptureRunning);
    EXPECT_EQ(frame.SeriesCaptureDir, series + "20250713_0905" + QDir::separator());
    EXPECT_FALSE(QFileInfo::exists(frame.SeriesCaptureDir));
    EXPECT_EQ(frame.ToolButton5->ImageIndex(), 3);
    EXPECT_EQ(Form4->ToolButton3->ImageIndex(), 3);
    EXPECT_EQ(frame.ToolButton5->Hint(), kIdleHint);
    EXPECT_TRUE(frame.Timer1->Enabled());
    EXPECT_EQ(frame.Timer1->Interval(), 250);
    EXPECT_EQ(Captures(), 0);
    // Before the first picture the open-folder button opens the setting's folder.
    frame.ToolButton6Click(nullptr);
    EXPECT_EQ(fakes.shell.opened, QStringList{series});
    Tick(250);
    EXPECT_EQ(QDir(frame.SeriesCaptureDir).entryList(QDir::Files),
              QStringList{"20250713_090530_250.png"});
    EXPECT_EQ(frame.ToolButton5->Hint(), CountdownHint(60));
    EXPECT_EQ(Form4->ToolButton3->Hint(), CountdownHint(60));
    // Stopping from the compact window resets both buttons.
    Form4->ToolButton3->click();
    EXPECT_FALSE(frame.SeriesCaptureRunning);
    EXPECT_FALSE(frame.Timer1->Enabled());
    for (TToolButton *button : {frame.ToolButton5, Form4->ToolButton3}) {
        EXPECT_EQ(button->ImageIndex(), 2);
        EXPECT_EQ(button->Hint(), kIdleHint);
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
    frame.ToolButton5Click(nullptr);
    QList<int> hints;
    int ticks = 0;
    while (frame.SeriesCaptureRunning && ticks < 1'000'000) {
        Tick(c.intervalMs);
        ++ticks;
        const QString hint = frame.ToolButton5->Hint();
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
    EXPECT_FALSE(frame.Timer1->Enabled());
    EXPECT_EQ(frame.ToolButton5->ImageIndex(), 2);
    EXPECT_EQ(frame.ToolButton5->Hint(), kIdleHint);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesRunLengthTest,
                         ::testing::Values(RunCase{"one_minute", 1, 1000, 119, QList<int>{1, 0}},
                                           RunCase{"zero_minutes", 0, 1000, 59, QList<int>{0}},
                                           RunCase{"negative", -5, 1000, 0, QList<int>{}},
                                           RunCase{"long_interval", 1, 100000, 1, QList<int>{0}},
                                           RunCase{"across_days", 2000, 600000, 200, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SeriesCaptureTest, LongRunCountsDownAcrossDays) {
    frame.AutoSavePeriod = 2000;
    frame.ToolButton5Click(nullptr);
    Tick(qint64(1999) * 60000 + 59999);
    EXPECT_EQ(frame.ToolButton5->Hint(), CountdownHint(1));
    Tick(1);
    EXPECT_EQ(frame.ToolButton5->Hint(), CountdownHint(0));
    Tick(59999);
    EXPECT_TRUE(frame.SeriesCaptureRunning);
    Tick(1); // 2001 whole minutes
    EXPECT_FALSE(frame.SeriesCaptureRunning);
    EXPECT_EQ(Captures(), 3);
}

TEST_F(SeriesCaptureTest, TwoRunsInTheSameMinuteShareAFolderAndALaterPlainRunStillOpensIt) {
    frame.ToolButton5Click(nullptr);
    Tick(1000);
    frame.ToolButton5Click(nullptr);
    const QString first = frame.SeriesCaptureDir;
    fakes.clock.Advance(20000);
    frame.ToolButton5Click(nullptr);
    Tick(1000);
    frame.ToolButton5Click(nullptr);
    EXPECT_EQ(frame.SeriesCaptureDir, first);
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 2);
    // A run with the option off writes into the setting's folder; the button opens the subfolder.
    frame.SaveSeriesCaptureToSubDir = false;
    frame.ToolButton5Click(nullptr);
    Tick(1000);
    EXPECT_EQ(QDir(series).entryList(QDir::Files).size(), 1);
    frame.ToolButton6Click(nullptr);
    EXPECT_EQ(fakes.shell.opened, QStringList{first});
}

TEST_F(SeriesCaptureTest, OptionSwitchedOnWithoutAnEarlierRunShowsOneBoxAtATime) {
    frame.SaveSeriesCaptureToSubDir = false;
    frame.ToolButton5Click(nullptr);
    frame.SaveSeriesCaptureToSubDir = true; // SeriesCaptureDir is still empty
    int nestedTicks = 0;
    fakes.messages.onShow = [&] {
        // While the box is open, more ticks fall due: they are skipped.
        for (int i = 0; i < 3; ++i, ++nestedTicks)
            Tick(1000);
    };
    Tick(1000);
    Tick(1000);
    EXPECT_EQ(nestedTicks, 6);
    EXPECT_EQ(fakes.messages.messages.size(), 2);
    for (const QString &text : fakes.messages.messages)
        EXPECT_EQ(text, QString("保存失敗。保存可能なフォルダを指定してください。"));
    EXPECT_EQ(Captures(), 2);
    EXPECT_TRUE(frame.SeriesCaptureRunning);
}

TEST_F(SeriesCaptureTest, WriteErrorInATickIsShownAndTheRunGoesOn) {
    frame.SaveSeriesCaptureToSubDir = false;
    frame.ToolButton5Click(nullptr);
    // A folder in the way of the file's name makes the write fail.
    QDir().mkpath(series + "20250713_142306_045.png");
    Tick(1000);
    ASSERT_EQ(fakes.messages.exceptions.size(), 1);
    EXPECT_TRUE(fakes.messages.exceptions[0].contains("20250713_142306_045.png"));
    EXPECT_TRUE(frame.SeriesCaptureRunning);
    EXPECT_TRUE(frame.Timer1->Enabled());
    Tick(1000);
    EXPECT_TRUE(QFileInfo(series + "20250713_142307_045.png").isFile());
}

// Unlike a write error, an unreadable screen does not pass: the run stops with its one box, so
// that closing the box does not just let the next tick open another.
TEST_F(SeriesCaptureTest, UnreadableScreenStopsTheRunWithOneBoxAndWritesNothing) {
    frame.ToolButton5Click(nullptr);
    fakes.screen.grabError = QStringLiteral("画面を読み取れません");
    Tick(1000);
    EXPECT_EQ(fakes.messages.exceptions, QStringList{"画面を読み取れません"});
    EXPECT_FALSE(frame.SeriesCaptureRunning);
    EXPECT_FALSE(frame.Timer1->Enabled());
    EXPECT_EQ(frame.ToolButton5->ImageIndex(), 2);
    EXPECT_EQ(QDir(frame.SeriesCaptureDir).entryList(QDir::Files), QStringList{});
}

TEST_F(SeriesCaptureTest, OpenFolderButtonWithNoFolderShowsTheMessageAndCreatesNothing) {
    QDir(series).removeRecursively();
    frame.ToolButton6Click(nullptr);
    EXPECT_EQ(fakes.messages.messages, QStringList{"保存先フォルダを指定してください。"});
    EXPECT_FALSE(QFileInfo::exists(series));
}

} // namespace
