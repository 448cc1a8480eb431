// Every settings file kept in tests/fixtures/ini (inputs found by scripts/fuzz, and seeds made by
// hand: garbage, NULs, UTF-16 of odd length, a very long line) goes through what the program does
// with its settings file: every key read, the program's keys written back, the file read again.
#include "fuzz/IniRoundTrip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList FixtureFiles() {
    const QDir folder(QStringLiteral(TEST_FIXTURES "/ini"));
    QStringList files;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

TEST(IniFileRegression, EveryKeptFileRoundTrips) {
    const QStringList files = FixtureFiles();
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir folder;
    for (const QString &fixture : files) {
        SCOPED_TRACE(fixture.toStdString());
        const QString copy = folder.filePath(QStringLiteral("settings.ini"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(fixture, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const auto failure = ini_round_trip::Check(copy);
        EXPECT_FALSE(failure.has_value()) << *failure;
    }
}

// The seeds' own values, so that a reader that gives up on such files shows here too.
TEST(IniFileRegression, SeedsReadAsTheRulesSay) {
    const QString folder = QStringLiteral(TEST_FIXTURES "/ini/");
    const QString section = QStringLiteral("Capture");
    const TIniFile utf16(folder + "seed-utf16-odd-length.ini");
    EXPECT_EQ(utf16.ReadString(section, "SaveDir_SnglCapture", ""), QStringLiteral("/写真/"));
    EXPECT_EQ(utf16.ReadInteger(section, "AutoSaveIntarval", 0), 1000);
    const TIniFile longLine(folder + "seed-long-line.ini");
    EXPECT_EQ(longLine.ReadString(section, "SaveDir_SnglCapture", ""), QString(2047, u'x'));
    EXPECT_EQ(longLine.ReadInteger(section, "SaveImgFormat", 0), 2);
    const TIniFile nuls(folder + "seed-nuls.ini");
    EXPECT_EQ(nuls.ReadInteger(section, "SaveImgFormat", 7), 7); // "1\0" is no integer
    EXPECT_EQ(nuls.ReadString(section, "SaveDir_SnglCapture", ""), QString::fromUtf8("/a\0b/", 5));
    const TIniFile crBreaks(folder + "seed-cr-breaks-unended.ini");
    EXPECT_EQ(crBreaks.ReadInteger(section, "SaveImgFormat", 0), -2147483647 - 1);
    EXPECT_EQ(crBreaks.ReadInteger(section, "AutoSavePeriod", 60), 60); // beyond 32 bits
    const TIniFile typical(folder + "seed-typical.ini");
    EXPECT_EQ(typical.ReadInteger(section, "ThresholdSimilarity", 0), 500);
    EXPECT_EQ(typical.ReadString(section, "SaveDir_SeriesCapture", ""), " /quoted/ ");
    EXPECT_EQ(typical.ReadString(section, "SaveDir_SnglCapture", "DEF"), "");
    EXPECT_EQ(typical.ReadInteger(section, "SaveImgFormat", 3), 3);
}

} // namespace
