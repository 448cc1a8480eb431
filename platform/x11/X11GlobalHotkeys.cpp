// Global hotkeys on X11: passive key grabs on the root window, made on a connection of the
// program's own. Events are read in the GUI thread through a socket notifier, so no lock is
// needed and Qt's own connection never sees the grabs' errors or key events; a checked grab
// tells at once when another client holds the key.
#include "platform/GlobalHotkeys.h"
#include "platform/x11/KeyboardLayout.h"
#include "platform/x11/XWaylandServer.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

#include <QSocketNotifier>
#include <map>

namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint32_t kScrollLockKeysym = 0xff14;

// Where the platform gives no global keys: nothing is taken and nothing is reported.
class NoGlobalHotkeys final : public GlobalHotkeys {
public:
    std::vector<HotkeyProblem> Take(const HotkeyKeys &) override { return {}; }
    void Release() override {}
};

class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    explicit X11GlobalHotkeys(std::shared_ptr<XcbConnection> connection)
        : connection_(std::move(connection)),
          events_(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read) {
        connect(&events_, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
        ReadLayout();
    }
    ~X11GlobalHotkeys() override {
        Ungrab();
        xcb_flush(connection_->get());
    }

    std::vector<HotkeyProblem> Take(const HotkeyKeys &keys) override {
        keys_ = keys;
        taken_ = true;
        return Grab();
    }

    void Release() override {
        taken_ = false;
        Ungrab();
        xcb_flush(connection_->get());
    }

private:
    struct Grabbed {
        HotkeyAction action;
        PhysicalKey key;
    };

    xcb_connection_t *Connection() const { return connection_->get(); }
    xcb_window_t Root() const { return connection_->screen().root; }

    void ReadLayout() {
        xcb_connection_t *c = Connection();
        const xcb_setup_t &setup = connection_->setup();
        layout_ = KeyboardLayout{};
        layout_.minKeycode = setup.min_keycode;
        const XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            c,
            xcb_get_keyboard_mapping(c, setup.min_keycode,
                                     std::uint8_t(setup.max_keycode - setup.min_keycode + 1)),
            nullptr));
        if (mapping) {
            const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            layout_.keysymsPerKeycode = mapping->keysyms_per_keycode;
            layout_.keysyms.assign(
                keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
        }
        const XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (modifiers) {
            const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
            layout_.keycodesPerModifier = modifiers->keycodes_per_modifier;
            layout_.modifierKeycodes.assign(
                keycodes, keycodes + xcb_get_modifier_mapping_keycodes_length(modifiers.get()));
        }
        numLock_ = layout_.ModifierMaskOf(kNumLockKeysym);
        scrollLock_ = layout_.ModifierMaskOf(kScrollLockKeysym);
    }

    std::vector<HotkeyProblem> Grab() {
        Ungrab();
        std::vector<HotkeyProblem> problems;
        const std::vector<std::uint16_t> locks = LockCombinations(numLock_, scrollLock_);
        for (HotkeyAction action : kHotkeyActions) {
            const QKeySequence &sequence = KeyOf(keys_, action);
            if (sequence.isEmpty())
                continue;
            const std::optional<X11KeyCombination> combination = ToX11KeyCombination(sequence[0]);
            const std::optional<PhysicalKey> key =
                combination ? layout_.Find(*combination) : std::nullopt;
            if (!key) {
                problems.push_back({action, sequence, HotkeyProblem::Kind::NotOnKeyboard});
                continue;
            }
            if (GrabWithLocks(*key, locks))
                grabbed_.push_back({action, *key});
            else
                problems.push_back({action, sequence, HotkeyProblem::Kind::HeldByOther});
        }
        xcb_flush(Connection());
        // Replies were waited for: events read meanwhile are queued without waking the notifier.
        HandleQueuedEvents();
        return problems;
    }

    // All of the key's lock combinations, or none of them.
    bool GrabWithLocks(const PhysicalKey &key, const std::vector<std::uint16_t> &locks) {
        std::vector<xcb_void_cookie_t> cookies;
        for (std::uint16_t lock : locks)
            cookies.push_back(xcb_grab_key_checked(Connection(), 1, Root(),
                                                   std::uint16_t(key.modifiers | lock), key.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        // BadAccess: another client grabbed one of the combinations first.
        bool heldByOther = false;
        for (const xcb_void_cookie_t &cookie : cookies) {
            const XcbReply<xcb_generic_error_t> error(xcb_request_check(Connection(), cookie));
            heldByOther = heldByOther || error != nullptr;
        }
        if (heldByOther) {
            for (std::uint16_t lock : locks)
                xcb_ungrab_key(Connection(), key.keycode, Root(),
                               std::uint16_t(key.modifiers | lock));
        }
        return !heldByOther;
    }

    void Ungrab() {
        const std::vector<std::uint16_t> locks = LockCombinations(numLock_, scrollLock_);
        for (const Grabbed &grabbed : grabbed_)
            for (std::uint16_t lock : locks)
                xcb_ungrab_key(Connection(), grabbed.key.keycode, Root(),
                               std::uint16_t(grabbed.key.modifiers | lock));
        grabbed_.clear();
    }

    void ReadEvents() {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(Connection())})
            Handle(*event);
        if (connection_->IsBroken())
            events_.setEnabled(false);
    }

    void HandleQueuedEvents() {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(Connection())})
            Handle(*event);
    }

    void Handle(const xcb_generic_event_t &event) {
        switch (event.response_type & 0x7f) {
        case XCB_KEY_PRESS:
            Pressed(reinterpret_cast<const xcb_key_press_event_t &>(event));
            break;
        case XCB_KEY_RELEASE: {
            const auto &release = reinterpret_cast<const xcb_key_release_event_t &>(event);
            lastRelease_[release.detail] = release.time;
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            const auto &mapping = reinterpret_cast<const xcb_mapping_notify_event_t &>(event);
            if (mapping.request == XCB_MAPPING_POINTER)
                break;
            // The keys and lock bits may have moved: let go by the old codes, take by the new.
            Ungrab();
            ReadLayout();
            if (taken_)
                Grab();
            break;
        }
        default:
            break;
        }
    }

    void Pressed(const xcb_key_press_event_t &press) {
        // A held key repeats as a release and a press of the same time: one action per press.
        if (const auto last = lastRelease_.find(press.detail);
            last != lastRelease_.end() && last->second == press.time)
            return;
        const std::uint16_t locks = XCB_MOD_MASK_LOCK | numLock_ | scrollLock_;
        const std::uint16_t modifiers = press.state & 0xff & ~locks;
        for (const Grabbed &grabbed : grabbed_) {
            if (grabbed.key.keycode == press.detail && grabbed.key.modifiers == modifiers) {
                emit Activated(grabbed.action);
                return;
            }
        }
    }

    std::shared_ptr<XcbConnection> connection_;
    QSocketNotifier events_;
    KeyboardLayout layout_;
    std::uint16_t numLock_ = 0;
    std::uint16_t scrollLock_ = 0;
    HotkeyKeys keys_;
    bool taken_ = false;
    std::vector<Grabbed> grabbed_;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease_;
};

} // namespace

std::unique_ptr<GlobalHotkeys> CreateGlobalHotkeys() {
    std::shared_ptr<XcbConnection> connection = XcbConnection::Open();
    // XWayland passes keys to X11 clients only while one of their windows has the focus.
    if (!connection || IsXWaylandServer(connection->get()))
        return std::make_unique<NoGlobalHotkeys>();
    return std::make_unique<X11GlobalHotkeys>(std::move(connection));
}
