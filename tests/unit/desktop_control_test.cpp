// The desktop control on fake hotkeys and notifications: which keys it asks for, how it names
// the keys it could not take, what a pressed hotkey does to the frame, and notices only while
// the user wants them.
#include "control/DesktopControl.h"
#include "control/HotkeyCheck.h"
#include "core/UserTexts.h"
#include "settings/IniFile.h"
#include "support/FrameFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Registers nothing with the desktop. Each Take is recorded in taken and answered with whatever
// refuse holds, whichever keys were asked for, so a test decides the outcome beforehand. Press
// emits the signal that a real key press would cause.
class FakeHotkeys final : public GlobalHotkeys {
public:
    std::vector<HotkeyKeys> taken;
    std::vector<HotkeyProblem> refuse;
    std::vector<HotkeyProblem> Take(const HotkeyKeys &keys) override {
        taken.push_back(keys);
        return refuse;
    }
    void Release() override {}
    void Press(HotkeyAction action) { emit Activated(action); }
};

class FakeNotifications final : public Notifications {
public:
    std::vector<std::pair<QString, QString>> shown;
    void AnnounceSaved(const QString &summary, const QString &folder) override {
        shown.emplace_back(summary, folder);
    }
};

class DesktopControlTest : public ::testing::Test {
protected:
    // Writes the control's settings, then starts it and lets its first hotkey pass run.
    void Start(const QString &single, const QString &series, const QString &clipboard,
               bool notices = true, bool anotherCopyRuns = false) {
        {
            // The inner scope ends this TIniFile, after UpdateFile, before the control is built on
            // the same path.
            TIniFile ini(settingsFile);
            ini.WriteString(QStringLiteral("Hotkeys"), QStringLiteral("SingleCapture"), single);
            ini.WriteString(QStringLiteral("Hotkeys"), QStringLiteral("SeriesCapture"), series);
            ini.WriteString(QStringLiteral("Hotkeys"), QStringLiteral("ClipboardCapture"),
                            clipboard);
            ini.WriteBool(QStringLiteral("Notifications"), QStringLiteral("Enabled"), notices);
            ini.UpdateFile();
        }
        auto keys = std::make_unique<FakeHotkeys>();
        auto notes = std::make_unique<FakeNotifications>();
        // The refusals have to be in place before the control asks for keys. The raw pointers are
        // taken here because both unique_ptrs are empty after the moves below. The control
        // receives the fakes, so use the pointers only while that control is alive.
        keys->refuse = refuse;
        hotkeys = keys.get();
        notifications = notes.get();
        control = std::make_unique<DesktopControl>(*fixture.frame, nullptr, settingsFile,
                                                   fixture.fakes.messages, std::move(keys),
                                                   std::move(notes));
        // Has to come before processEvents: the first hotkey pass runs there, and its message
        // depends on whether another copy is running.
        control->SetAnotherCopyRuns(anotherCopyRuns);
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so control goes first, while the frame and the
    // message fake it was given still exist. The working folder is set up before the fixture and
    // outlives it.
    ScopedTempCurrentDir cwd;
    QString settingsFile = cwd.File(QStringLiteral("tessora.ini"));
    FrameFixture fixture{settingsFile};
    std::vector<HotkeyProblem> refuse;
    FakeHotkeys *hotkeys = nullptr;
    FakeNotifications *notifications = nullptr;
    std::unique_ptr<DesktopControl> control;
};

TEST_F(DesktopControlTest, TakesTheUsableKeysAndNamesEveryKeyItCouldNotTakeInOneMessage) {
    const QKeySequence held(QStringLiteral("Ctrl+Alt+F2"));
    struct Case {
        bool anotherCopyRuns;
        QString header;
    };
    // Only the key held elsewhere fails here; a second copy of the program is named as its holder.
    for (const Case &c : {Case{false, UserTexts::HotkeysNotTaken(QString())},
                          Case{true, UserTexts::HotkeysHeldByOtherCopy(QString())}}) {
        SCOPED_TRACE(c.anotherCopyRuns);
        // The loop reuses one frame, so the previous control is removed before Start builds the
        // next. Clearing the messages makes the count of one below belong to this pass alone.
        control.reset();
        fixture.fakes.messages.messages.clear();
        // Start copies refuse into the new fake, so it has to be filled before that call.
        refuse = {{HotkeyAction::SeriesCapture, held, HotkeyProblem::Kind::HeldByOther}};
        Start(QStringLiteral("Ctrl+Alt+F1"), held.toString(), QString(), true, c.anotherCopyRuns);
        // One Take carries the keys of all the actions together; a call for each action would
        // leave more entries here.
        ASSERT_EQ(hotkeys->taken.size(), 1u);
        EXPECT_EQ(KeyOf(hotkeys->taken[0], HotkeyAction::SingleCapture),
                  QKeySequence(QStringLiteral("Ctrl+Alt+F1")));
        ASSERT_EQ(fixture.fakes.messages.messages.size(), 1);
        const QString message = fixture.fakes.messages.messages[0];
        // The header was built with an empty list of keys, so it is the text that comes before the
        // list. The key itself is looked for in its native form, while the settings file was given
        // the portable one.
        EXPECT_TRUE(message.startsWith(c.header)) << message.toStdString();
        EXPECT_TRUE(message.contains(held.toString(QKeySequence::NativeText)))
            << message.toStdString();
    }
}

TEST_F(DesktopControlTest, KeysTheChecksRefuseAreNotAskedForAndAreNamedWithTheOthers) {
    // The same key twice: the second action gets none, and the message says which.
    refuse = {{HotkeyAction::SingleCapture, QKeySequence(QStringLiteral("Ctrl+Alt+F1")),
               HotkeyProblem::Kind::HeldByOther}};
    Start(QStringLiteral("Ctrl+Alt+F1"), QStringLiteral("Ctrl+Alt+F3"),
          QStringLiteral("Ctrl+Alt+F3"));
    ASSERT_EQ(hotkeys->taken.size(), 1u);
    // Series and clipboard both ask for Ctrl+Alt+F3. Series keeps it and clipboard is passed on
    // empty, so the clash is settled before Take is called.
    EXPECT_EQ(KeyOf(hotkeys->taken[0], HotkeyAction::SeriesCapture),
              QKeySequence(QStringLiteral("Ctrl+Alt+F3")));
    EXPECT_TRUE(KeyOf(hotkeys->taken[0], HotkeyAction::ClipboardCapture).isEmpty());
    ASSERT_EQ(fixture.fakes.messages.messages.size(), 1);
    const QString message = fixture.fakes.messages.messages[0];
    // The last field names the action that already has the key, here the series capture.
    const HotkeyProblem twice{HotkeyAction::ClipboardCapture,
                              QKeySequence(QStringLiteral("Ctrl+Alt+F3")),
                              HotkeyProblem::Kind::UsedTwice, HotkeyAction::SeriesCapture};
    // One line comes from the control's own check and the other from Take's answer. Both have to
    // be in the single message counted above.
    for (const HotkeyProblem &problem : {twice, refuse[0]})
        EXPECT_TRUE(message.contains(HotkeyProblemLine(problem))) << message.toStdString();
}

TEST_F(DesktopControlTest, APressedHotkeyWorksTheFramesButton) {
    Start(QStringLiteral("Ctrl+Alt+F1"), QString(), QStringLiteral("Ctrl+Alt+F3"));
    ASSERT_FALSE(fixture.frame->ClipboardCaptureOn);
    // The same key switches clipboard capture on and then off again, as two clicks on the button
    // would.
    hotkeys->Press(HotkeyAction::ClipboardCapture);
    EXPECT_TRUE(fixture.frame->ClipboardCaptureOn);
    hotkeys->Press(HotkeyAction::ClipboardCapture);
    EXPECT_FALSE(fixture.frame->ClipboardCaptureOn);
}

TEST_F(DesktopControlTest, SavesAreAnnouncedOnlyWhileNoticesAreOn) {
    const QString folder = cwd.File(QStringLiteral("shots/"));
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Without this the control of the previous round would still be alive while the next one
        // is built on the same frame, and could react to the signals emitted below.
        control.reset();
        Start(QString(), QString(), QString(), on);
        // The frame's signals are emitted directly, so no image is captured or saved; only the
        // path from signal to notice is tested. With notices on, the single capture is announced
        // first and the series second, each with its own summary and the same folder.
        emit fixture.frame->SingleCaptureSaved(folder);
        emit fixture.frame->Run().Ended(folder);
        if (!on) {
            EXPECT_TRUE(notifications->shown.empty());
            continue;
        }
        ASSERT_EQ(notifications->shown.size(), 2u);
        EXPECT_EQ(notifications->shown[0], std::make_pair(UserTexts::NotificationSaved(), folder));
        EXPECT_EQ(notifications->shown[1], std::make_pair(UserTexts::SeriesFinished(), folder));
    }
}

} // namespace
