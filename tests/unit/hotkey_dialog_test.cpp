// The hotkey dialog: one combination per action, a key given to two actions or a typing key
// alone is refused with a message naming it, keypad keys stay keypad keys, Esc closes it.
#include "control/HotkeyDialog.h"
#include "fakes/FakeServices.h"

#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(HotkeyDialogTest, KeepsTheFirstCombinationOfARecordedSequence) {
    FakeMessages messages;
    // FakeMessages records in its list what the dialog would show the user, so a refusal can be
    // counted and its text read.
    HotkeyDialog dialog(nullptr, messages);
    ControlSettings settings;
    // Set explicitly so the last check shows that SetSettings and Settings carry a setting that is
    // not a key as well.
    settings.notifications = false;
    dialog.SetSettings(settings);
    // A key sequence can hold several chords, but Settings() must hand back only the first one,
    // and the actions left alone must stay empty.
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
    // KeyOf gives a reference into the hotkeys, so the clash already exists when the dialog is
    // filled, with no typing involved.
    KeyOf(settings.hotkeys, HotkeyAction::SingleCapture) =
        QKeySequence(QStringLiteral("Ctrl+Alt+F9"));
    KeyOf(settings.hotkeys, HotkeyAction::ClipboardCapture) =
        QKeySequence(QStringLiteral("Ctrl+Alt+F9"));
    dialog.SetSettings(settings);
    // With Rejected set beforehand, an Accepted result later can come only from accept() itself.
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("Ctrl+Alt+F9")));

    // Clearing one of the two edits ends the clash. An action without a key is valid, so the
    // second accept() goes through and the message count stays at 1.
    dialog.KeyEdit(HotkeyAction::ClipboardCapture).clear();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.messages.size(), 1);
}

// A key that types or edits would reach no program once grabbed: it needs Ctrl, Alt or Super,
// while function keys, Print and Pause may stand alone.
TEST(HotkeyDialogTest, RefusesATypingKeyWithoutCtrlAltOrSuper) {
    // Shift does not count as a modifier that frees a typing key: Shift+A is refused, while
    // Shift+F12 passes because F12 may stand alone. Num+1 is Qt's text for the keypad 1 and is
    // refused like any digit.
    struct Case {
        const char *key;
        bool refused;
    };
    const Case cases[] = {
        {"A", true},          {"Space", true},        {"Backspace", true}, {"Return", true},
        {"Shift+A", true},    {"Del", true},          {"Num+1", true},     {"Ctrl+A", false},
        {"Alt+Space", false}, {"Meta+Return", false}, {"F9", false},       {"Shift+F12", false},
        {"Print", false},     {"Pause", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        FakeMessages messages;
        HotkeyDialog dialog(nullptr, messages);
        ControlSettings settings;
        KeyOf(settings.hotkeys, HotkeyAction::SeriesCapture) =
            QKeySequence::fromString(QString::fromLatin1(c.key));
        // A text that parsed to nothing would leave the action unset, and the accepted rows would
        // then pass without testing a key.
        ASSERT_FALSE(KeyOf(settings.hotkeys, HotkeyAction::SeriesCapture).isEmpty());
        dialog.SetSettings(settings);
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result(), c.refused ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(messages.messages.size(), c.refused ? 1 : 0);
        // The EXPECT above does not stop the test, so the size is checked again before the first
        // message is read.
        if (c.refused && messages.messages.size() == 1) {
            EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("Ctrl・Alt・Super")));
        }
    }
}

TEST(HotkeyDialogTest, KeepsAKeypadKeyApartFromTheMainRowAndEscCloses) {
    FakeMessages messages;
    HotkeyDialog dialog(nullptr, messages);
    dialog.SetSettings(ControlSettings{});
    // The dialog has to be visible first, or the check that Esc hides it would prove nothing.
    dialog.show();
    QKeySequenceEdit &edit = dialog.KeyEdit(HotkeyAction::SingleCapture);
    edit.setFocus();
    // Qt reports a keypad 1 as the same Key_1 with KeypadModifier added, so that modifier is the
    // only thing telling it from the main row.
    QTest::keyClick(&edit, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    const QKeySequence recorded = KeyOf(dialog.Settings().hotkeys, HotkeyAction::SingleCapture);
    EXPECT_EQ(recorded, QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_1));
    EXPECT_NE(recorded, QKeySequence(QStringLiteral("Ctrl+1")));
    // The file keeps it as the keypad key.
    EXPECT_EQ(QKeySequence::fromString(recorded.toString(QKeySequence::PortableText)), recorded);

    // Accepted is set first so that Rejected afterwards must come from Esc. The key goes to the
    // edit, which must let it close the dialog instead of recording it.
    dialog.setResult(QDialog::Accepted);
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.messages.isEmpty());
}
