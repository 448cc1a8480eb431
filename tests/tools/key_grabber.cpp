// Takes one key combination on the root window as another program would, so that the tests
// can see Tessora report the key as taken. Usage: key_grabber KEYSYM MODIFIERS (numbers, as
// the X server knows them); prints "grabbed" once the grab is made and holds it until killed.
#include "platform/x11/KeyboardLayout.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: key_grabber KEYSYM MODIFIERS\n");
        return 2;
    }
    const auto keysym = std::uint32_t(std::strtoul(argv[1], nullptr, 0));
    const auto modifiers = std::uint16_t(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(c, setup->min_keycode,
                                 std::uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (!mapping)
        return 1;
    KeyboardLayout layout;
    layout.minKeycode = setup->min_keycode;
    layout.keysymsPerKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    layout.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    std::free(mapping);
    const std::optional<PhysicalKey> key = layout.Find({keysym, modifiers});
    if (!key)
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    if (xcb_generic_error_t *error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, key->modifiers, key->keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
        std::free(error);
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    pause();
    xcb_disconnect(c);
    return 0;
}
