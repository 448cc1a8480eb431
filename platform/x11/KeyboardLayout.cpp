/*
 * Translates a Qt key combination into the keycode and modifier bits that an X server reports for
 * it. ToX11KeyCombination gets a keysym from the Qt key by arithmetic or from one of two tables,
 * and KeyboardLayout::Find then searches the server's keysym table for a key that produces it.
 * ModifierMaskOf reads the modifier map to learn which bit a key sets, and LockCombinations
 * expands lock bits into masks. Nothing here talks to the server: the layout must be filled before
 * Find or ModifierMaskOf can succeed.
 */
#include "platform/x11/KeyboardLayout.h"

#include <algorithm>

namespace {

// Core protocol modifier bits.
constexpr std::uint16_t kShift = 1 << 0;
constexpr std::uint16_t kLock = 1 << 1;
constexpr std::uint16_t kControl = 1 << 2;
// Alt and Super are taken to sit on Mod1 and Mod4: these bits are fixed here and not looked up in
// the modifier map.
constexpr std::uint16_t kMod1 = 1 << 3;
constexpr std::uint16_t kMod4 = 1 << 6;

struct NamedKey {
    int qtKey;
    std::uint32_t keysym;
};
// Keys whose keysym is not their Qt code (values from X11's keysymdef.h).
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Escape, 0xff1b},     {Qt::Key_Tab, 0xff09},    {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d},     {Qt::Key_Enter, 0xff8d},  {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},     {Qt::Key_Pause, 0xff13},  {Qt::Key_Print, 0xff61},
    {Qt::Key_Home, 0xff50},       {Qt::Key_Left, 0xff51},   {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},      {Qt::Key_Down, 0xff54},   {Qt::Key_PageUp, 0xff55},
    {Qt::Key_PageDown, 0xff56},   {Qt::Key_End, 0xff57},    {Qt::Key_Menu, 0xff67},
    {Qt::Key_ScrollLock, 0xff14}, {Qt::Key_SysReq, 0xff15},
};

// The keypad's own keysyms: with the keypad flag Qt gives the main keys' codes.
constexpr NamedKey kKeypadKeys[] = {
    {Qt::Key_0, 0xffb0},        {Qt::Key_1, 0xffb1},        {Qt::Key_2, 0xffb2},
    {Qt::Key_3, 0xffb3},        {Qt::Key_4, 0xffb4},        {Qt::Key_5, 0xffb5},
    {Qt::Key_6, 0xffb6},        {Qt::Key_7, 0xffb7},        {Qt::Key_8, 0xffb8},
    {Qt::Key_9, 0xffb9},        {Qt::Key_Asterisk, 0xffaa}, {Qt::Key_Plus, 0xffab},
    {Qt::Key_Comma, 0xffac},    {Qt::Key_Minus, 0xffad},    {Qt::Key_Period, 0xffae},
    {Qt::Key_Slash, 0xffaf},    {Qt::Key_Equal, 0xffbd},    {Qt::Key_Enter, 0xff8d},
    {Qt::Key_Home, 0xff95},     {Qt::Key_Left, 0xff96},     {Qt::Key_Up, 0xff97},
    {Qt::Key_Right, 0xff98},    {Qt::Key_Down, 0xff99},     {Qt::Key_PageUp, 0xff9a},
    {Qt::Key_PageDown, 0xff9b}, {Qt::Key_End, 0xff9c},      {Qt::Key_Clear, 0xff9d},
    {Qt::Key_Insert, 0xff9e},   {Qt::Key_Delete, 0xff9f},
};

// Keypad keysyms: their second level comes with NumLock, not with Shift.
bool IsKeypadKeysym(std::uint32_t keysym) {
    return keysym >= 0xff80 && keysym <= 0xffbd;
}

template <std::size_t N>
std::optional<std::uint32_t> Lookup(const NamedKey (&table)[N], int qtKey) {
    for (const NamedKey &named : table)
        if (named.qtKey == qtKey)
            return named.keysym;
    return std::nullopt;
}

std::optional<std::uint32_t> KeysymOf(int qtKey) {
    // Qt codes a letter by its capital, but the key's unshifted keysym is the small letter: Key_A
    // (0x41) becomes 0x61. Passing 0x41 on would match the shifted column in Find and add a Shift
    // nobody asked for.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint32_t(qtKey - Qt::Key_A + 'a');
    // The rest of printable ASCII and Latin-1 share their codes with their keysyms.
    if ((qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) ||
        (qtKey >= Qt::Key_nobreakspace && qtKey <= Qt::Key_ydiaeresis))
        return std::uint32_t(qtKey);
    // Both ranges run without gaps, so F12 is 0xffbe + 11 = 0xffc9.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return std::uint32_t(0xffbe + (qtKey - Qt::Key_F1));
    return Lookup(kNamedKeys, qtKey);
}

} // namespace

std::optional<X11KeyCombination> ToX11KeyCombination(QKeyCombination key) {
    const Qt::KeyboardModifiers qtModifiers = key.keyboardModifiers();
    // The keypad flag selects the table because the Qt code alone is ambiguous: Key_5 gives 0xffb5
    // with it and 0x35 without.
    const std::optional<std::uint32_t> keysym =
        (qtModifiers & Qt::KeypadModifier) ? Lookup(kKeypadKeys, key.key()) : KeysymOf(key.key());
    if (!keysym)
        return std::nullopt;
    std::uint16_t modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier)
        modifiers |= kShift;
    if (qtModifiers & Qt::ControlModifier)
        modifiers |= kControl;
    if (qtModifiers & Qt::AltModifier)
        modifiers |= kMod1;
    if (qtModifiers & Qt::MetaModifier)
        modifiers |= kMod4;
    return X11KeyCombination{*keysym, modifiers};
}

std::optional<PhysicalKey> KeyboardLayout::Find(const X11KeyCombination &combination) const {
    // A layout whose mapping was never read has zero columns; the row test below would then hold
    // for every row and the loop would not end.
    if (keysymsPerKeycode <= 0)
        return std::nullopt;
    // The unshifted column of every key first: a keysym that some key gives unshifted must not
    // become a shifted press of another key.
    for (int column : {0, 1}) {
        for (std::size_t row = 0; (row + 1) * keysymsPerKeycode <= keysyms.size(); ++row) {
            if (column < keysymsPerKeycode &&
                keysyms[row * keysymsPerKeycode + column] == combination.keysym) {
                // A keypad key's second level is NumLock's, which every grab covers.
                const std::uint16_t shift =
                    column == 1 && !IsKeypadKeysym(combination.keysym) ? kShift : 0;
                // Rows start at the server's lowest keycode: with minKeycode 8, row 30 is keycode
                // 38.
                return PhysicalKey{std::uint8_t(minKeycode + row),
                                   std::uint16_t(combination.modifiers | shift)};
            }
        }
    }
    return std::nullopt;
}

std::uint16_t KeyboardLayout::ModifierMaskOf(std::uint32_t keysym) const {
    if (keysymsPerKeycode <= 0)
        return 0;
    // The map has eight rows of keycodesPerModifier keycodes, and the row number is the bit
    // number: a key found in row 4 gives 1 << 4 = 0x10.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const std::size_t at = std::size_t(modifier * keycodesPerModifier + i);
            // Unused slots hold keycode 0, which lies below minKeycode; skipping them also keeps
            // the subtraction below from going negative.
            if (at >= modifierKeycodes.size() || modifierKeycodes[at] < minKeycode)
                continue;
            const std::size_t row = modifierKeycodes[at] - minKeycode;
            const auto first = keysyms.begin() + std::ptrdiff_t(row * keysymsPerKeycode);
            if ((row + 1) * keysymsPerKeycode <= keysyms.size() &&
                std::find(first, first + keysymsPerKeycode, keysym) != first + keysymsPerKeycode)
                return std::uint16_t(1 << modifier);
        }
    }
    return 0;
}

std::vector<std::uint16_t> LockCombinations(std::uint16_t numLock, std::uint16_t scrollLock) {
    std::vector<std::uint16_t> combinations;
    for (std::uint16_t caps : {std::uint16_t(0), kLock})
        for (std::uint16_t num : {std::uint16_t(0), numLock})
            for (std::uint16_t scroll : {std::uint16_t(0), scrollLock}) {
                // A lock without a modifier bit is 0 and yields the same masks again, as do two
                // locks sharing a bit. With NumLock 0x10 and ScrollLock 0, the eight rounds leave
                // 0, 0x02, 0x10 and 0x12.
                const std::uint16_t mask = caps | num | scroll;
                if (std::find(combinations.begin(), combinations.end(), mask) == combinations.end())
                    combinations.push_back(mask);
            }
    std::sort(combinations.begin(), combinations.end());
    return combinations;
}
