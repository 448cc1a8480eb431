// The settings table drives defaults, reading and writing: every key read at start takes the
// file's value, the written-only key never does, and what is written reads back the same.
#include "settings/FrameSettings.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A value of the member's kind that differs from its default (folders differ from any default).
void SetOtherThanDefault(FrameSettings &settings, const Setting &setting) {
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<Value, bool>)
                settings.*member = !std::get<bool>(setting.byDefault);
            else if constexpr (std::is_same_v<Value, int>)
                settings.*member = std::get<int>(setting.byDefault) + 7;
            else
                settings.*member = QStringLiteral("/elsewhere/%1/").arg(setting.key);
        },
        setting.member);
}

bool SameValue(const FrameSettings &a, const FrameSettings &b, const Setting &setting) {
    return std::visit([&](auto member) { return a.*member == b.*member; }, setting.member);
}

FrameSettings OtherThanDefaults() {
    FrameSettings settings;
    ApplyDefaults(settings, QStringLiteral("/root/"));
    for (const Setting &setting : kFrameSettings)
        SetOtherThanDefault(settings, setting);
    return settings;
}

class FrameSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("tessora.ini"));

    QByteArray FileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FrameSettingsTest, DefaultsPutFoldersUnderTheRootOrLeaveThemEmpty) {
    FrameSettings settings;
    EXPECT_TRUE(settings.SaveDir_SnglCapture.isEmpty());
    EXPECT_EQ(settings.AutoSaveIntarval, 1000);
    EXPECT_TRUE(settings.NotSaveSimilarImage);
    ApplyDefaults(settings, QStringLiteral("/root/"));
    EXPECT_EQ(settings.SaveDir_SnglCapture, QStringLiteral("/root/SingleImg/"));
    EXPECT_EQ(settings.SaveDir_SeriesCapture, QStringLiteral("/root/SeriesImg/"));
    EXPECT_EQ(settings.SaveDir_ClipboardCapture, QStringLiteral("/root/ClipBrdImg/"));
}

// Every key written, in the table's order, and read back as written, except the key that is only
// recorded: it keeps its default whatever the file says.
TEST_F(FrameSettingsTest, WrittenKeysFollowTheTableAndReadBackExceptTheWrittenOnlyOne) {
    const FrameSettings written = OtherThanDefaults();
    {
        TIniFile ini(path);
        WriteSettings(written, ini);
        ini.UpdateFile();
    }
    const QList<QByteArray> lines = FileBytes().trimmed().split('\n');
    ASSERT_EQ(lines.size(), std::ssize(kFrameSettings) + 1);
    EXPECT_EQ(lines[0].trimmed(), QByteArray("[Capture]"));
    for (std::size_t i = 0; i < std::size(kFrameSettings); ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(QByteArray(kFrameSettings[i].key) + '='))
            << lines[i + 1].toStdString();

    FrameSettings read;
    ApplyDefaults(read, QStringLiteral("/root/"));
    const FrameSettings defaults = read;
    ReadSettings(read, TIniFile(path));
    int writtenOnly = 0;
    for (const Setting &setting : kFrameSettings) {
        SCOPED_TRACE(setting.key);
        if (setting.use == SettingUse::ReadAtStart) {
            EXPECT_TRUE(SameValue(read, written, setting));
        } else {
            ++writtenOnly;
            EXPECT_TRUE(SameValue(read, defaults, setting));
        }
    }
    EXPECT_EQ(writtenOnly, 1);
}

// An absent or unreadable value leaves the default in place, key by key.
TEST_F(FrameSettingsTest, UnreadableValuesKeepTheDefaults) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Capture]\nAutoSaveIntarval=abc\nSaveImgFormat=1\n");
    file.close();
    FrameSettings settings;
    ApplyDefaults(settings, QStringLiteral("/root/"));
    ReadSettings(settings, TIniFile(path));
    EXPECT_EQ(settings.AutoSaveIntarval, 1000);
    EXPECT_EQ(settings.SaveImgFormat, 1);
    EXPECT_EQ(settings.ThresholdSimilarity, 100);
    EXPECT_EQ(settings.SaveDir_SeriesCapture, QStringLiteral("/root/SeriesImg/"));
}

} // namespace
