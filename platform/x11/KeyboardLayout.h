#pragma once

#include <QKeyCombination>
#include <cstdint>
#include <optional>
#include <vector>

// What the X server calls a key combination: a keysym and the core modifier bits (Shift,
// Control, Mod1 for Alt, Mod4 for Super) that must be down with it.
struct X11KeyCombination {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
};

// The keysym and modifiers of a Qt key combination; nullopt for a key that has no keysym here
// (a lone modifier, an unknown key).
std::optional<X11KeyCombination> ToX11KeyCombination(QKeyCombination key);

// A key on this keyboard, as the server sends it in key events.
struct PhysicalKey {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
};

// The keyboard's keysym table and modifier map as the server reports them.
struct KeyboardLayout {
    std::uint8_t minKeycode = 8;
    int keysymsPerKeycode = 0;
    std::vector<std::uint32_t> keysyms;
    int keycodesPerModifier = 0;
    std::vector<std::uint8_t> modifierKeycodes;

    // The key that gives the combination's keysym, with Shift added where the keysym is the
    // key's shifted one (not on the keypad, whose second level NumLock gives); nullopt when no
    // key gives it.
    std::optional<PhysicalKey> Find(const X11KeyCombination &combination) const;
    // The modifier bit of the modifier map's row that holds a key giving keysym; 0 for none.
    std::uint16_t ModifierMaskOf(std::uint32_t keysym) const;
};

// Every combination of the lock modifiers (CapsLock and the bits of NumLock and ScrollLock),
// each once, the empty one first: a grab is made for each so that the key works whatever lock
// is on.
std::vector<std::uint16_t> LockCombinations(std::uint16_t numLock, std::uint16_t scrollLock);
