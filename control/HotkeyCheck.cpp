/*
 * Decides which chosen keys may become global hotkeys and words the reason for those that may not.
 * CheckHotkeys walks the actions in order and asks NeedsModifier about each key; HotkeyProblemLine
 * turns a problem into text, whether it was found here or when the keys were taken. Nothing here
 * keeps state, so the dialog and DesktopControl apply the same rules.
 */
#include "control/HotkeyCheck.h"

#include "control/HotkeyDialog.h"
#include "core/UserTexts.h"

bool NeedsModifier(QKeyCombination key) {
    const int code = key.key();
    if ((code >= Qt::Key_F1 && code <= Qt::Key_F35) || code == Qt::Key_Print ||
        code == Qt::Key_Pause)
        return false;
    // Shift alone still types (capitals, symbols) or selects while editing.
    constexpr Qt::KeyboardModifiers kCommandModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift and the keypad flag are outside the mask: Shift+A still needs a modifier, Ctrl+Shift+A
    // does not.
    return !(key.keyboardModifiers() & kCommandModifiers);
}

std::vector<HotkeyProblem> CheckHotkeys(const HotkeyKeys &keys) {
    std::vector<HotkeyProblem> problems;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].isEmpty())
            continue;
        // The index of a key is also the index of its action, so both arrays must keep the same
        // order.
        const HotkeyAction action = kHotkeyActions[i];
        if (NeedsModifier(keys[i][0])) {
            problems.push_back({action, keys[i], HotkeyProblem::Kind::NeedsModifier});
            continue;
        }
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
            if (keys[earlier] == keys[i]) {
                problems.push_back(
                    {action, keys[i], HotkeyProblem::Kind::UsedTwice, kHotkeyActions[earlier]});
                // Stopping at the first match names the action that keeps the key: with F9 given
                // to all three, the second and third both point to the first.
                break;
            }
        }
    }
    return problems;
}

QString HotkeyProblemLine(const HotkeyProblem &problem) {
    const QString key = problem.key.toString(QKeySequence::NativeText);
    const QString action = HotkeyActionName(problem.action);
    switch (problem.kind) {
    case HotkeyProblem::Kind::HeldByOther:
        return UserTexts::HotkeyHeldByOther(key, action);
    case HotkeyProblem::Kind::NotOnKeyboard:
        return UserTexts::HotkeyNotOnKeyboard(key, action);
    case HotkeyProblem::Kind::NeedsModifier:
        return UserTexts::HotkeyWithoutModifier(key, action);
    case HotkeyProblem::Kind::UsedTwice:
        return UserTexts::HotkeySameAsOther(key, action, HotkeyActionName(problem.keptBy));
    }
    return {};
}
