// The slide options live in their own section of the settings file, by the same reading rules;
// a copy that never changes them leaves the file as it was.
#include "settings/IniFile.h"
#include "settings/SlideSettings.h"
#include "support/FolderHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary settings file. Reading and writing use separate TIniFile
// objects, so a value seen by ReadBack has really passed through the file.
class SlideSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("tessora.ini");

    // Replaces the whole file, and the file is closed on return, before the code under test opens
    // it. A failed ASSERT leaves only this helper, not the calling test.
    void WriteFile(const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Starts from default settings, so a key that is missing or unreadable shows up as its
    // default.
    SlideSettings ReadBack() {
        SlideSettings settings;
        ReadSlideSettings(settings, TIniFile(path));
        return settings;
    }
    void Write(const SlideSettings &settings) {
        TIniFile ini(path);
        WriteSlideSettings(settings, ini);
        ini.UpdateFile();
    }
};

TEST_F(SlideSettingsTest, RegionsText) {
    struct Case {
        const char *text;
        QList<QRect> regions;
    };
    // In the malformed row the entries fail for three numbers, a letter, zero width and negative
    // height. The last one spans x from -3 to 2, is cut at 0 and leaves a width of 2. In the
    // overflow rows 2147483000 + 1000 no longer fits 32 bits, and -2147483648 + 2147483647 ends at
    // -1, left of the frame. Hexadecimal is refused here, although SettleTicks accepts it.
    const Case cases[] = {
        {"", {}},
        {"10,20,30,40", {QRect(10, 20, 30, 40)}},
        {"1,2,3,4;5,6,7,8", {QRect(1, 2, 3, 4), QRect(5, 6, 7, 8)}},
        // Malformed entries are left out, the good ones kept.
        {"1,2,3;x,2,3,4;5,6,0,8;5,6,7,-1;-3, 4 ,5,6;", {QRect(0, 4, 2, 6)}},
        {"0x10,2,3,4", {}},
        // Cut to the largest frame there can be, without wrapping around; nothing left, left out.
        {"2147483000,0,1000,2000", {}},
        {"-2147483648,0,2147483647,10;-20,-20,10,10", {}},
        {"0,0,2147483647,2147483647",
         {QRect(0, 0, SlideSettings::MaxFrameExtent, SlideSettings::MaxFrameExtent)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IgnoreRegionsFromText(QString::fromLatin1(c.text)), c.regions) << c.text;
    const QList<QRect> two = {QRect(1, 2, 3, 4), QRect(5, 6, 700, 80)};
    EXPECT_EQ(IgnoreRegionsFromText(IgnoreRegionsText(two)), two);
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("%1,0,5,5").arg(i);
    // Forty valid regions go in and the list is cut to the limit, so this check needs
    // MaxIgnoreRegions to be at most 40.
    EXPECT_EQ(IgnoreRegionsFromText(many.join(';')).size(), SlideSettings::MaxIgnoreRegions);
}

TEST_F(SlideSettingsTest, DefaultsAreNotWrittenIntoAFileThatHasNone) {
    // The CRLF line ends are part of the comparison: the file must stay the same byte for byte,
    // without even an empty section added.
    const QByteArray original = "[Capture]\r\nSaveImgFormat=1\r\n";
    WriteFile(original);
    Write(SlideSettings());
    EXPECT_EQ(Contents(path), original);
}

TEST_F(SlideSettingsTest, ChangedValuesAreWrittenInTheirSectionAndReadBack) {
    WriteFile("[Capture]\nSaveImgFormat=1\n");
    SlideSettings changed;
    changed.IgnoreRegions = {QRect(10, 20, 30, 40), QRect(1, 1, 5, 5)};
    changed.WaitUntilSettled = true;
    changed.SettleTicks = 5;
    changed.WriteRunRecord = true;
    Write(changed);
    // GridPointTolerance is absent because it still has its default: a key is written when its
    // value differs from the default or when the file already has it.
    EXPECT_EQ(Contents(path), "[Capture]\nSaveImgFormat=1\n[Slides]\n"
                              "IgnoreRegions=10,20,30,40;1,1,5,5\nWaitUntilSettled=1\n"
                              "SettleTicks=5\nWriteRunRecord=1\n");
    const SlideSettings read = ReadBack();
    EXPECT_EQ(read.IgnoreRegions, changed.IgnoreRegions);
    EXPECT_TRUE(read.WaitUntilSettled);
    EXPECT_EQ(read.SettleTicks, 5);
    EXPECT_TRUE(read.WriteRunRecord);
    // Back to the defaults: the keys already there are rewritten, not left stale.
    Write(SlideSettings());
    EXPECT_EQ(Contents(path),
              "[Capture]\nSaveImgFormat=1\n[Slides]\n"
              "IgnoreRegions=\nWaitUntilSettled=0\nSettleTicks=3\nWriteRunRecord=0\n");
}

TEST_F(SlideSettingsTest, ValuesAreReadByTheSettingsFileRules) {
    // Section names match whatever their case, spaces around key and value are ignored, 0x0A is
    // read as 10, any nonzero integer such as 2 means true, and quotes around a value are dropped.
    WriteFile("[slides]\n SettleTicks = 0x0A \nWaitUntilSettled=2\nWriteRunRecord=yes\n"
              "IgnoreRegions=\"4,5,6,7\"\n");
    const SlideSettings read = ReadBack();
    EXPECT_EQ(read.SettleTicks, 10);
    EXPECT_TRUE(read.WaitUntilSettled);
    EXPECT_FALSE(read.WriteRunRecord); // not an integer: the default
    EXPECT_EQ(read.IgnoreRegions, QList<QRect>{QRect(4, 5, 6, 7)});
    SlideSettings outOfRange;
    // The stored count may be anything; BoundedSettleTicks brings it into 1 to 100. The first
    // element spells out std::pair so that the bare braces after it take the same type.
    for (const auto &[ticks, bounded] : {std::pair{0, 1}, {-4, 1}, {7, 7}, {1000, 100}}) {
        outOfRange.SettleTicks = ticks;
        EXPECT_EQ(outOfRange.BoundedSettleTicks(), bounded) << ticks;
    }
}

} // namespace

namespace {

TEST_F(SlideSettingsTest, GridPointToleranceIsKeptInTheSectionBoundedAndUsedOnlyBySlideRuns) {
    WriteFile("[Capture]\nSaveImgFormat=1\n");
    SlideSettings changed;
    // Zero is a real setting, not a missing one: it differs from the default, so it is written,
    // and it is read back as 0.
    changed.GridPointTolerance = 0;
    Write(changed);
    EXPECT_EQ(Contents(path), "[Capture]\nSaveImgFormat=1\n[Slides]\nGridPointTolerance=0\n");
    EXPECT_EQ(ReadBack().GridPointTolerance, 0);
    // Back to the default: the key already there is rewritten.
    Write(SlideSettings());
    EXPECT_EQ(ReadBack().GridPointTolerance, SlideSettings::DefaultGridPointTolerance);
    EXPECT_TRUE(
        Contents(path).contains(QByteArray("GridPointTolerance=") +
                                QByteArray::number(SlideSettings::DefaultGridPointTolerance)));
    WriteFile("[Slides]\nGridPointTolerance=zero\n");
    EXPECT_EQ(ReadBack().GridPointTolerance, SlideSettings::DefaultGridPointTolerance);

    const int max = SlideSettings::MaxGridPointTolerance;
    struct Case {
        int tolerance;
        QList<QRect> ignored;
        bool settle;
        int bounded, run;
    };
    const QList<QRect> region{QRect(0, 0, 10, 10)};
    // The bounded value lies between 0 and the maximum, so -3 becomes 0 and max + 1 becomes max.
    // The run value equals it once there is a region or settling is on, and is 0 otherwise: 5 with
    // neither gives 5 bounded but 0 for the run.
    const Case cases[] = {
        // Without regions or settling a run compares exactly, whatever the tolerance.
        {5, {}, false, 5, 0},     {5, region, false, 5, 5},           {5, {}, true, 5, 5},
        {-3, region, true, 0, 0}, {max + 1, region, false, max, max}, {1000, {}, true, max, max},
    };
    for (const Case &c : cases) {
        SlideSettings settings;
        settings.GridPointTolerance = c.tolerance;
        settings.IgnoreRegions = c.ignored;
        settings.WaitUntilSettled = c.settle;
        EXPECT_EQ(settings.BoundedGridPointTolerance(), c.bounded) << c.tolerance;
        EXPECT_EQ(settings.RunTolerance(), c.run) << c.tolerance << c.ignored.size() << c.settle;
    }
}

} // namespace
