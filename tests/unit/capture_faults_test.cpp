// Folders that vanish while a continuous run goes on: a folder that can be made again is made by
// the next tick; one that cannot ends the run with one box, and a new run writes again once the
// folder can be made.
#include "support/SeriesRunFixture.h"

#include "platform/controls/Timer.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

const QString kFolderMessage = QStringLiteral("保存失敗。保存可能なフォルダを指定してください。");

class CaptureFaultsTest : public SeriesRunFixture {
protected:
    int FilesUnder(const QString &folder) const {
        int count = 0;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++count;
        return count;
    }
};

TEST_F(CaptureFaultsTest, PlainFolderDeletedDuringARunIsMadeAgainByTheNextTick) {
    frame.SaveSeriesCaptureToSubDir = false;
    frame.SeriesCaptureClicked(nullptr);
    Tick();
    ASSERT_TRUE(QDir(series).removeRecursively());
    Tick();
    EXPECT_EQ(FilesUnder(series), 1);
    EXPECT_TRUE(fakes.messages.messages.isEmpty());
    EXPECT_TRUE(fakes.messages.exceptions.isEmpty());
}

TEST_F(CaptureFaultsTest, RunFolderAndItsParentDeletedEndTheRunWithOneBoxAndANewRunWritesAgain) {
    frame.SaveSeriesCaptureToSubDir = true;
    frame.SeriesCaptureClicked(nullptr);
    Tick();
    ASSERT_EQ(FilesUnder(series), 1);
    ASSERT_TRUE(QDir(series).removeRecursively());
    // While the box is open, three more ticks fall due; they open nothing.
    int ticksWhileOpen = 0;
    fakes.messages.onShow = [&] {
        for (int i = 0; i < 3; ++i, ++ticksWhileOpen)
            Tick();
    };
    Tick();
    EXPECT_EQ(ticksWhileOpen, 3);
    EXPECT_EQ(fakes.messages.messages, QStringList{kFolderMessage});
    EXPECT_FALSE(frame.Run().Running());
    EXPECT_FALSE(frame.Run().TickTimer().Enabled());
    EXPECT_FALSE(QFileInfo::exists(series));

    fakes.messages.onShow = nullptr;
    ASSERT_TRUE(QDir().mkpath(series));
    frame.SeriesCaptureClicked(nullptr);
    Tick();
    EXPECT_EQ(FilesUnder(frame.Run().SubFolder()), 1);
    EXPECT_EQ(fakes.messages.messages.size(), 1);
    EXPECT_TRUE(fakes.messages.exceptions.isEmpty());
}

} // namespace
