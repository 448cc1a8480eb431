#pragma once

#include "platform/GlobalHotkeys.h"

#include <QString>
#include <vector>

// Whether a key may be a global hotkey on its own. A global hotkey takes its key away from every
// other program, so a key used for typing or editing needs Ctrl, Alt or Super with it; keys that
// no program needs for typing (function keys, Print, Pause) may stand alone.
bool NeedsModifier(QKeyCombination key);

// The keys that must not become hotkeys before any is taken: a key without the modifier it needs,
// and a key already given to an earlier action (only the first action may keep it).
std::vector<HotkeyProblem> CheckHotkeys(const HotkeyKeys &keys);

// One line of the message that names a key that is not a hotkey, and why.
QString HotkeyProblemLine(const HotkeyProblem &problem);
