// The hotkey dialog: one combination per action, and a key given to two actions is refused with a
// message naming it.
#include "control/HotkeyDialog.h"
#include "fakes/FakeServices.h"

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <gtest/gtest.h>

TEST(HotkeyDialogTest, KeepsTheFirstCombinationOfARecordedSequence) {
    FakeMessages messages;
    HotkeyDialog dialog(nullptr, messages);
    ControlSettings settings;
    settings.notifications = false;
    dialog.SetSettings(settings);
    dialog.KeyEdit(HotkeyAction::SeriesCapture)
        .setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+F10, Ctrl+Alt+F11")));
    const ControlSettings read = dialog.Settings();
    EXPECT_EQ(KeyOf(read.hotkeys, HotkeyAction::SeriesCapture),
              QKeySequence(QStringLiteral("Ctrl+Alt+F10")));
    EXPECT_TRUE(KeyOf(read.hotkeys, HotkeyAction::SingleCapture).isEmpty());
    EXPECT_FALSE(read.notifications);
}

TEST(HotkeyDialogTest, RefusesAKeyGivenToTwoActionsAndAcceptsDistinctKeys) {
    FakeMessages messages;
    HotkeyDialog dialog(nullptr, messages);
    ControlSettings settings;
    KeyOf(settings.hotkeys, HotkeyAction::SingleCapture) =
        QKeySequence(QStringLiteral("Ctrl+Alt+F9"));
    KeyOf(settings.hotkeys, HotkeyAction::ClipboardCapture) =
        QKeySequence(QStringLiteral("Ctrl+Alt+F9"));
    dialog.SetSettings(settings);
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("Ctrl+Alt+F9")));

    dialog.KeyEdit(HotkeyAction::ClipboardCapture).clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.messages.size(), 1);
}
