// Turning a hotkey into what the X server grabs: keysym and modifiers, the key that gives the
// keysym on this keyboard, the lock bits read from the modifier map, and every lock combination.
#include "platform/x11/KeyboardLayout.h"

#include <QKeySequence>
#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kShift = 1, kLock = 2, kControl = 4, kMod1 = 8, kMod2 = 16, kMod4 = 64,
                        kMod5 = 128;

std::optional<X11KeyCombination> FromText(const char *text) {
    return ToX11KeyCombination(QKeySequence::fromString(QString::fromLatin1(text))[0]);
}

// A small keyboard from keycode 10, two keysyms a key: "1 !", "s S", "F9", "Num_Lock",
// "Scroll_Lock", "Print Sys_Req", and keypad 1 "KP_End KP_1".
KeyboardLayout SmallKeyboard() {
    KeyboardLayout layout;
    layout.minKeycode = 10;
    layout.keysymsPerKeycode = 2;
    layout.keysyms = {'1', '!',    's', 'S',    0xffc6, 0,      0xff7f,
                      0,   0xff14, 0,   0xff61, 0xff15, 0xff9c, 0xffb1};
    // Rows Shift, Lock, Control, Mod1 .. Mod5, one keycode each; NumLock on Mod2, ScrollLock on
    // Mod5.
    layout.keycodesPerModifier = 1;
    layout.modifierKeycodes = {0, 0, 0, 0, 13, 0, 0, 14};
    return layout;
}

} // namespace

TEST(KeyboardLayoutTest, QtCombinationsBecomeKeysymsAndModifiers) {
    struct Case {
        const char *text;
        std::uint32_t keysym;
        std::uint16_t modifiers;
    };
    const Case cases[] = {
        {"Ctrl+Alt+S", 's', kControl | kMod1},
        {"Shift+F12", 0xffc9, kShift},
        {"Meta+1", '1', kMod4},
        {"Print", 0xff61, 0},
        {"Ctrl+PgDown", 0xff56, kControl},
        {"Alt+Space", ' ', kMod1},
        {"Ctrl+!", '!', kControl},
        {"Ctrl+Num+1", 0xffb1, kControl},
        {"Alt+Num+End", 0xff9c, kMod1},
        {"Num+Enter", 0xff8d, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<X11KeyCombination> key = FromText(c.text);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->keysym, c.keysym);
        EXPECT_EQ(key->modifiers, c.modifiers);
    }
    // A lone modifier or a key without a keysym is no hotkey.
    EXPECT_FALSE(ToX11KeyCombination(QKeyCombination(Qt::ControlModifier, Qt::Key_Control)));
    EXPECT_FALSE(ToX11KeyCombination(QKeyCombination(Qt::Key_VolumeUp)));
}

TEST(KeyboardLayoutTest, FindsTheKeyAndAddsShiftOnlyForAShiftedKeysym) {
    const KeyboardLayout layout = SmallKeyboard();
    struct Case {
        X11KeyCombination combination;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    const Case cases[] = {
        {{'s', kControl}, 11, kControl},
        {{'!', kControl}, 10, kControl | kShift},
        {{0xffc6, kMod1}, 12, kMod1},
        // Print is unshifted on its key: Sys_Req, the shifted one, needs Shift.
        {{0xff61, 0}, 15, 0},
        {{0xff15, 0}, 15, kShift},
        // The keypad's second level comes with NumLock, which the grabs cover, not with Shift.
        {{0xffb1, kControl}, 16, kControl},
        {{0xff9c, kControl}, 16, kControl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.combination.keysym);
        const std::optional<PhysicalKey> key = layout.Find(c.combination);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->keycode, c.keycode);
        EXPECT_EQ(key->modifiers, c.modifiers);
    }
    EXPECT_FALSE(layout.Find({0xffbe, 0})); // F1: not on this keyboard
    EXPECT_FALSE(KeyboardLayout{}.Find({'s', 0}));
}

TEST(KeyboardLayoutTest, LockBitsComeFromTheModifierMap) {
    KeyboardLayout layout = SmallKeyboard();
    EXPECT_EQ(layout.ModifierMaskOf(0xff7f), kMod2);
    EXPECT_EQ(layout.ModifierMaskOf(0xff14), kMod5);
    // NumLock moved to Mod4 by the user; a keyboard without it has no bit.
    layout.modifierKeycodes = {0, 0, 0, 0, 0, 0, 13, 0};
    EXPECT_EQ(layout.ModifierMaskOf(0xff7f), kMod4);
    EXPECT_EQ(layout.ModifierMaskOf(0xff14), 0);
    layout.modifierKeycodes = {0, 0, 0, 0, 99, 0, 0, 0}; // a keycode beyond the table
    EXPECT_EQ(layout.ModifierMaskOf(0xff7f), 0);
}

TEST(KeyboardLayoutTest, LockCombinationsCoverEveryLockOnceEach) {
    EXPECT_EQ(LockCombinations(kMod2, kMod5),
              (std::vector<std::uint16_t>{0, kLock, kMod2, kLock | kMod2, kMod5, kLock | kMod5,
                                          kMod2 | kMod5, kLock | kMod2 | kMod5}));
    // Without ScrollLock on the keyboard its bit adds nothing, and no combination comes twice.
    EXPECT_EQ(LockCombinations(kMod2, 0),
              (std::vector<std::uint16_t>{0, kLock, kMod2, kLock | kMod2}));
    EXPECT_EQ(LockCombinations(0, 0), (std::vector<std::uint16_t>{0, kLock}));
}
