// Global hotkeys on Windows: RegisterHotKey for the GUI thread, whose WM_HOTKEY messages the
// toolkit's event loop hands to a native event filter. The system says at once when another
// program holds a key.
#include "platform/GlobalHotkeys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <optional>

#include <windows.h>

namespace {

// The virtual-key code of a key of the toolkit's, where the key has one on every layout.
std::optional<UINT> VirtualKeyOf(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return UINT(key); // the codes are the letters' and digits' own
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return UINT(VK_F1 + (key - Qt::Key_F1));
    struct Named {
        int key;
        UINT virtualKey;
    };
    static constexpr Named kNamed[] = {
        {Qt::Key_Space, VK_SPACE},       {Qt::Key_Tab, VK_TAB},        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Backspace, VK_BACK},
        {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Home, VK_HOME},
        {Qt::Key_End, VK_END},           {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_Left, VK_LEFT},         {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Up, VK_UP},
        {Qt::Key_Down, VK_DOWN},         {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Pause, VK_PAUSE},
        {Qt::Key_ScrollLock, VK_SCROLL},
    };
    for (const Named &named : kNamed) {
        if (named.key == key)
            return named.virtualKey;
    }
    return std::nullopt;
}

UINT ModifiersOf(Qt::KeyboardModifiers modifiers) {
    UINT flags = MOD_NOREPEAT; // one press, one action, however long the key is held
    if (modifiers & Qt::ControlModifier)
        flags |= MOD_CONTROL;
    if (modifiers & Qt::AltModifier)
        flags |= MOD_ALT;
    if (modifiers & Qt::ShiftModifier)
        flags |= MOD_SHIFT;
    if (modifiers & Qt::MetaModifier)
        flags |= MOD_WIN;
    return flags;
}

class WinGlobalHotkeys final : public GlobalHotkeys, public QAbstractNativeEventFilter {
public:
    WinGlobalHotkeys() {
        // WM_HOTKEY comes to the GUI thread's queue, which the application's loop reads.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->installNativeEventFilter(this);
    }
    ~WinGlobalHotkeys() override {
        Unregister();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(this);
    }

    std::vector<HotkeyProblem> Take(const HotkeyKeys &keys) override {
        Unregister();
        std::vector<HotkeyProblem> problems;
        for (HotkeyAction action : kHotkeyActions) {
            const QKeySequence &sequence = KeyOf(keys, action);
            if (sequence.isEmpty())
                continue;
            const std::optional<UINT> key = VirtualKeyOf(sequence[0].key());
            if (!key) {
                problems.push_back({action, sequence, HotkeyProblem::Kind::NotOnKeyboard});
                continue;
            }
            const int id = kFirstId + int(action);
            if (RegisterHotKey(nullptr, id, ModifiersOf(sequence[0].keyboardModifiers()), *key))
                registered_.push_back(id);
            else
                problems.push_back({action, sequence, HotkeyProblem::Kind::HeldByOther});
        }
        return problems;
    }

    void Release() override { Unregister(); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG &msg = *static_cast<const MSG *>(message);
        if (msg.message != WM_HOTKEY)
            return false;
        const int id = int(msg.wParam);
        for (HotkeyAction action : kHotkeyActions) {
            if (id == kFirstId + int(action) &&
                std::find(registered_.begin(), registered_.end(), id) != registered_.end()) {
                emit Activated(action);
                return true;
            }
        }
        return false;
    }

private:
    static constexpr int kFirstId = 0x5445; // any id below 0xC000 is the program's own

    void Unregister() {
        for (int id : registered_)
            UnregisterHotKey(nullptr, id);
        registered_.clear();
    }

    std::vector<int> registered_;
};

} // namespace

std::unique_ptr<GlobalHotkeys> CreateGlobalHotkeys() {
    return std::make_unique<WinGlobalHotkeys>();
}
