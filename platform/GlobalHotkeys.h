#pragma once

#include <QKeySequence>
#include <QObject>
#include <array>
#include <memory>
#include <vector>

// What a global hotkey does: the three ways of saving that a user may want without the frame
// in reach.
enum class HotkeyAction { SingleCapture, SeriesCapture, ClipboardCapture };
inline constexpr std::array kHotkeyActions = {
    HotkeyAction::SingleCapture, HotkeyAction::SeriesCapture, HotkeyAction::ClipboardCapture};

// One key per action, indexed by the action; an empty sequence is no hotkey.
using HotkeyKeys = std::array<QKeySequence, kHotkeyActions.size()>;

inline QKeySequence &KeyOf(HotkeyKeys &keys, HotkeyAction action) {
    return keys[static_cast<std::size_t>(action)];
}
inline const QKeySequence &KeyOf(const HotkeyKeys &keys, HotkeyAction action) {
    return keys[static_cast<std::size_t>(action)];
}

// A key that could not be made a hotkey, and why.
struct HotkeyProblem {
    enum class Kind { HeldByOther, NotOnKeyboard, NeedsModifier, UsedTwice };
    HotkeyAction action;
    QKeySequence key;
    Kind kind;
    // For UsedTwice: the action that keeps the key.
    HotkeyAction keptBy = HotkeyAction::SingleCapture;
};

// Keys that act while any program has the focus. The platform's implementation watches the
// keyboard; where the platform offers no such keys (Wayland) it does nothing.
class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    // Lets go of every key held before and takes keys instead; returns the keys that cannot be
    // used (each is then simply not a hotkey).
    virtual std::vector<HotkeyProblem> Take(const HotkeyKeys &keys) = 0;
    // Lets go of every key until Take is called again, so that they reach the focused window.
    virtual void Release() = 0;

signals:
    void Activated(HotkeyAction action);
};

// The platform's hotkeys; never null.
std::unique_ptr<GlobalHotkeys> CreateGlobalHotkeys();
