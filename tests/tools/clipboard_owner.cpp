// A clipboard owner that misbehaves on purpose, for the tests: it offers image/png and then
//   --silent        never sends it (requests for the picture go unanswered);
//   --endless       starts an incremental transfer and sends pieces for as long as they are taken.
// With --reclaim MS it takes the clipboard again every MS milliseconds (each time a new change
// for every program watching). Prints "owned" once it owns the clipboard; runs until killed.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace {

xcb_atom_t Intern(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct Atoms {
    xcb_atom_t clipboard, targets, png, incr;
};

void Notify(xcb_connection_t *c, const xcb_selection_request_event_t &request,
            xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
}

// An endless transfer under way: the requestor's window and property.
struct Endless {
    xcb_window_t requestor;
    xcb_atom_t property;
};

} // namespace

int main(int argc, char **argv) {
    bool endless = false;
    int reclaimMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--endless")
            endless = true;
        else if (arg == "--reclaim" && i + 1 < argc)
            reclaimMs = std::atoi(argv[++i]);
        else if (arg != "--silent") {
            std::fprintf(stderr, "usage: %s --silent|--endless [--reclaim MS]\n", argv[0]);
            return 2;
        }
    }
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const Atoms atoms{Intern(c, "CLIPBOARD"), Intern(c, "TARGETS"), Intern(c, "image/png"),
                      Intern(c, "INCR")};
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const auto own = [&] {
        xcb_set_selection_owner(c, window, atoms.clipboard, XCB_CURRENT_TIME);
        xcb_flush(c);
    };
    own();
    xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), 0);
    std::free(sync);
    std::printf("owned\n");
    std::fflush(stdout);

    std::vector<Endless> transfers;
    const std::vector<char> piece(64 * 1024, '\x5a');
    auto nextReclaim = std::chrono::steady_clock::now() + std::chrono::milliseconds(reclaimMs);
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto &request = *reinterpret_cast<xcb_selection_request_event_t *>(event);
                if (request.target == atoms.targets) {
                    const xcb_atom_t offered[] = {atoms.targets, atoms.png};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, XCB_ATOM_ATOM, 32, 2, offered);
                    Notify(c, request, request.property);
                } else if (request.target == atoms.png && endless) {
                    // Announces a transfer in pieces; each deletion of the property asks for the
                    // next piece, and the piece of length zero that would end it never comes.
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t size = 100u << 20;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, atoms.incr, 32, 1, &size);
                    Notify(c, request, request.property);
                    transfers.push_back({request.requestor, request.property});
                }
                // --silent: the picture is offered, but the request is never answered.
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto &change = *reinterpret_cast<xcb_property_notify_event_t *>(event);
                for (const Endless &transfer : transfers) {
                    if (change.window == transfer.requestor && change.atom == transfer.property &&
                        change.state == XCB_PROPERTY_DELETE)
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor,
                                            transfer.property, atoms.png, 8, piece.size(),
                                            piece.data());
                }
            }
            std::free(event);
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 1;
        int timeout = -1;
        if (reclaimMs > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextReclaim) {
                own();
                nextReclaim = now + std::chrono::milliseconds(reclaimMs);
            }
            timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(nextReclaim - now)
                              .count()) +
                      1;
        }
        poll(&fd, 1, timeout);
    }
}
