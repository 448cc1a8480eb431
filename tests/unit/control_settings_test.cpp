// The hotkey and notification settings: their own sections of the frame's settings file, read
// back as written, without touching the frame's section; text naming no key is no hotkey.
#include "control/ControlSettings.h"
#include "settings/IniFile.h"
#include "support/FolderHelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ControlSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared first. No file exists at this path until a test
    // writes one, which is how the first test gets its absent sections.
    QString path = dir.filePath(QStringLiteral("tessora.ini"));

    // The ASSERT returns from this helper only, not from the calling test. The local QFile closes
    // on return, so the bytes are on disk before a TIniFile opens the same path.
    void WriteFile(const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace

TEST_F(ControlSettingsTest, AbsentSectionsGiveNoHotkeysAndNotificationsOn) {
    const ControlSettings settings = ReadControlSettings(TIniFile(path));
    for (HotkeyAction action : kHotkeyActions)
        EXPECT_TRUE(KeyOf(settings.hotkeys, action).isEmpty());
    EXPECT_TRUE(settings.notifications);
}

TEST_F(ControlSettingsTest, WrittenSettingsReadBackAndLeaveTheFrameSectionAsItWas) {
    const QByteArray frameSection = "[Capture]\r\nAutoSaveIntarval=250\r\n";
    WriteFile(frameSection);
    ControlSettings written;
    KeyOf(written.hotkeys, HotkeyAction::SingleCapture) =
        QKeySequence(QStringLiteral("Ctrl+Alt+F9"));
    KeyOf(written.hotkeys, HotkeyAction::ClipboardCapture) =
        QKeySequence(QStringLiteral("Meta+Shift+C"));
    written.notifications = false;
    TIniFile ini(path);
    WriteControlSettings(written, ini);
    ini.UpdateFile();

    const QByteArray bytes = Contents(path);
    EXPECT_TRUE(bytes.startsWith(frameSection)) << bytes.constData();
    // The new section is expected with the CRLF line ends the file already had. SeriesCapture was
    // never set, yet its key is still written with an empty value.
    EXPECT_TRUE(bytes.contains("[Hotkeys]\r\nSingleCapture=Ctrl+Alt+F9\r\nSeriesCapture=\r\n"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("[Notifications]\r\nEnabled=0")) << bytes.constData();
    const ControlSettings read = ReadControlSettings(TIniFile(path));
    EXPECT_EQ(read.hotkeys, written.hotkeys);
    EXPECT_FALSE(read.notifications);
    // The fallback is 0, so 250 can only come from the file.
    EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("Capture"),
                                         QStringLiteral("AutoSaveIntarval"), 0),
              250);
}

TEST_F(ControlSettingsTest, TextThatNamesNoKeyIsNoHotkeyAndASequenceKeepsItsFirstKey) {
    struct Case {
        const char *text;
        const char *key;
    };
    // Matching ignores case and outer spaces, so "  ctrl+alt+f9 " gives Ctrl+Alt+F9. Of the
    // two-step sequence "Ctrl+Q, Ctrl+W" only Ctrl+Q is kept. An unknown name or a modifier
    // without a key gives an empty sequence, which prints as "".
    const Case cases[] = {
        {"Ctrl+Alt+F9", "Ctrl+Alt+F9"},
        {"  ctrl+alt+f9 ", "Ctrl+Alt+F9"},
        {"Ctrl+Q, Ctrl+W", "Ctrl+Q"},
        {"Hyper+Banana", ""},
        {"Ctrl+", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HotkeyFromText(QString::fromLatin1(c.text)).toString(),
                  QString::fromLatin1(c.key));
    }
}
