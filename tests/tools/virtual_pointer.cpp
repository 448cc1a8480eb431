// A pointer for a headless wlroots compositor, which has no input device of its own: creates a
// virtual pointer (wlr-virtual-pointer-unstable-v1) and moves and clicks it as told on stdin, one
// command a line: "move X Y" (layout coordinates), "press left|right", "release left|right",
// "click left|right". Prints "ready" once the compositor has the device and "done" after each
// command once the compositor has handled it. Ends at the end of stdin.
//
// The protocol's interfaces are written out here, since Debian ships its description with no
// package: its requests in their order (the opcodes), with their signatures.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Turns lines from stdin into virtual pointer requests, marshalled by hand through libwayland's
// generic proxy calls. The tables come first and describe the two interfaces; request numbers used
// later are positions in them. main binds the seat and the manager through the registry, creates a
// VirtualPointer from them, then passes each line to perform and makes a roundtrip before
// answering. Proxies have to be gone before the display is disconnected, which the order of
// declarations in main ensures.
const wl_interface *const noTypes[5] = {};
// Declared ahead of its definition because the type tables need its address, while its own
// definition needs pointerRequests.
extern const wl_interface virtualPointerInterface;
// One entry per argument of the signature "?on": the nullable seat object, then the interface of
// the new object.
const wl_interface *const createTypes[] = {&wl_seat_interface, &virtualPointerInterface};
const wl_interface *const createWithOutputTypes[] = {&wl_seat_interface, &wl_output_interface,
                                                     &virtualPointerInterface};

// In the signatures "?" marks a nullable argument, "o" an object, "n" a new object, and a leading
// number the version that introduced the request. The casts are there because wl_message takes a
// pointer to non-const elements.
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", const_cast<const wl_interface **>(createTypes)},
    {"destroy", "", const_cast<const wl_interface **>(noTypes)},
    {"create_virtual_pointer_with_output", "2?o?on",
     const_cast<const wl_interface **>(createWithOutputTypes)},
};
const wl_interface managerInterface = {
    "zwlr_virtual_pointer_manager_v1", 2, 3, managerRequests, 0, nullptr};

// None of these requests carries an object, so they share noTypes. Its five null entries cover the
// longest signature, the "uuuuu" of motion_absolute. "u" is an unsigned integer, "f" a fixed-point
// number and "i" a signed integer.
const wl_message pointerRequests[] = {
    {"motion", "uff", const_cast<const wl_interface **>(noTypes)},
    {"motion_absolute", "uuuuu", const_cast<const wl_interface **>(noTypes)},
    {"button", "uuu", const_cast<const wl_interface **>(noTypes)},
    {"axis", "uuf", const_cast<const wl_interface **>(noTypes)},
    {"frame", "", const_cast<const wl_interface **>(noTypes)},
    {"axis_source", "u", const_cast<const wl_interface **>(noTypes)},
    {"axis_stop", "uu", const_cast<const wl_interface **>(noTypes)},
    {"axis_discrete", "uufi", const_cast<const wl_interface **>(noTypes)},
    {"destroy", "", const_cast<const wl_interface **>(noTypes)},
};
// The 9 must equal the number of entries in pointerRequests. There are no events, hence no
// listener.
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 2, 9,
                                              pointerRequests,           0, nullptr};

// Indices into pointerRequests: "frame" is its fifth entry, so its opcode is 4. Reordering the
// table would send other requests.
enum PointerRequest : uint32_t { MotionAbsolute = 1, Button = 2, Frame = 4, Destroy = 8 };
// The index of "destroy" in managerRequests.
constexpr uint32_t ManagerDestroy = 1;
constexpr uint32_t ButtonLeft = 0x110, ButtonRight = 0x111; // linux/input-event-codes.h

// Filled by announce during main's first roundtrip; a member still null afterwards was not
// offered.
struct Globals {
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
};

// Keeps the first seat and the first manager and passes over further ones. Both are bound at
// version 1, which is enough for create_virtual_pointer; the variant with an output needs 2.
void announce(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, managerInterface.name) == 0 && !globals->manager)
        globals->manager =
            static_cast<wl_proxy *>(wl_registry_bind(registry, name, &managerInterface, 1));
}
// Removals are ignored, but the listener still needs a function for this event, as libwayland
// calls through the table.
void withdraw(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryListener = {announce, withdraw};

// Wayland timestamps are 32-bit milliseconds, so the cast wraps after about 49.7 days. The steady
// clock does not jump when the system time is set.
uint32_t nowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct DisplayCloser {
    void operator()(wl_display *display) const { wl_display_disconnect(display); }
};
// The registry and the seat (version 1, no release request) are let go of on this side only.
struct ProxyDestroyer {
    void operator()(void *proxy) const { wl_proxy_destroy(static_cast<wl_proxy *>(proxy)); }
};
// Sends the destroy request and frees the proxy in the same call, unlike ProxyDestroyer, which
// tells the compositor nothing.
struct ManagerDestroyer {
    void operator()(wl_proxy *manager) const {
        wl_proxy_marshal_flags(manager, ManagerDestroy, nullptr, wl_proxy_get_version(manager),
                               WL_MARSHAL_FLAG_DESTROY);
    }
};

class VirtualPointer {
public:
    VirtualPointer(wl_proxy *manager, wl_seat *seat, uint32_t width, uint32_t height)
        : width_(width), height_(height) {
        // Opcode 0 is create_virtual_pointer. The trailing nullptr holds the place of the new
        // object's ID, which libwayland fills in.
        pointer_ = wl_proxy_marshal_flags(manager, 0, &virtualPointerInterface,
                                          wl_proxy_get_version(manager), 0, seat, nullptr);
    }
    ~VirtualPointer() {
        wl_proxy_marshal_flags(pointer_, Destroy, nullptr, wl_proxy_get_version(pointer_),
                               WL_MARSHAL_FLAG_DESTROY);
    }
    // A copy would destroy the same proxy a second time.
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    void move(uint32_t x, uint32_t y) {
        // The position is sent together with its extent, and the compositor scales by the two: x
        // 960 of width 1920 is the middle. With the layout's size as the extent, x and y are
        // layout coordinates.
        wl_proxy_marshal_flags(pointer_, MotionAbsolute, nullptr, wl_proxy_get_version(pointer_), 0,
                               nowMs(), x, y, width_, height_);
        frame();
    }
    void button(uint32_t code, bool pressed) {
        wl_proxy_marshal_flags(pointer_, Button, nullptr, wl_proxy_get_version(pointer_), 0,
                               nowMs(), code, uint32_t(pressed ? 1 : 0));
        frame();
    }

private:
    // Closes a group of events that belong together. Each move and each button change is a group
    // of its own, so a click makes two.
    void frame() {
        wl_proxy_marshal_flags(pointer_, Frame, nullptr, wl_proxy_get_version(pointer_), 0);
    }
    wl_proxy *pointer_;
    uint32_t width_, height_;
};

// Leaves code untouched when the name is unknown.
bool buttonCode(const std::string &name, uint32_t &code) {
    if (name == "left")
        code = ButtonLeft;
    else if (name == "right")
        code = ButtonRight;
    else
        return false;
    return true;
}

// One command line; false when it is not understood.
bool perform(VirtualPointer &pointer, const std::string &line) {
    std::istringstream words(line);
    std::string verb, argument;
    words >> verb;
    if (verb == "move") {
        long x = -1, y = -1;
        words >> x >> y;
        // Missing or non-numeric coordinates put the stream in a failed state, so "move 10" is
        // refused like a negative value. There is no check against the layout's size.
        if (!words || x < 0 || y < 0)
            return false;
        pointer.move(uint32_t(x), uint32_t(y));
        return true;
    }
    uint32_t code = 0;
    words >> argument;
    // The button is checked before the verb, so an unknown verb with a valid button gets past
    // here, sends nothing and is refused by the final return.
    if (!buttonCode(argument, code))
        return false;
    // A click matches both conditions and sends press, then release.
    if (verb == "press" || verb == "click")
        pointer.button(code, true);
    if (verb == "release" || verb == "click")
        pointer.button(code, false);
    return verb == "press" || verb == "release" || verb == "click";
}

} // namespace

int main(int argc, char **argv) {
    unsigned width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[1], "%u", &width) != 1 ||
        std::sscanf(argv[2], "%u", &height) != 1 || width == 0 || height == 0) {
        std::fprintf(stderr, "usage: %s LAYOUT_WIDTH LAYOUT_HEIGHT\n", argv[0]);
        return 2;
    }
    std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    std::unique_ptr<wl_registry, ProxyDestroyer> registry(wl_display_get_registry(display.get()));
    // The globals are announced as events, so announce has run for them only once the roundtrip
    // returns; the checks below depend on that.
    wl_registry_add_listener(registry.get(), &registryListener, &globals);
    wl_display_roundtrip(display.get());
    // Ownership passes from globals to these pointers. Declared after display, they are destroyed
    // before it disconnects.
    std::unique_ptr<wl_seat, ProxyDestroyer> seat(globals.seat);
    std::unique_ptr<wl_proxy, ManagerDestroyer> manager(globals.manager);
    if (!seat || !manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    {
        // The inner block ends the pointer's life before the manager's, and early enough for the
        // last roundtrip to deliver its destroy request.
        VirtualPointer pointer(manager.get(), seat.get(), width, height);
        // A negative result means the connection has failed, for instance after a protocol error.
        if (wl_display_roundtrip(display.get()) < 0)
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        for (std::string line; std::getline(std::cin, line);) {
            // An unknown command ends the program with 2 instead of being skipped, so a caller
            // waiting for "done" sees the output end.
            if (!perform(pointer, line)) {
                std::fprintf(stderr, "not understood: %s\n", line.c_str());
                return 2;
            }
            if (wl_display_roundtrip(display.get()) < 0)
                return 1;
            std::printf("done\n");
            std::fflush(stdout);
        }
    }
    wl_display_roundtrip(display.get());
    return 0;
}
