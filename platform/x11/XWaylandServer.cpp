#include "platform/x11/XWaylandServer.h"

#include "platform/x11/XcbReply.h"

#include <string_view>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

// XWayland names each RandR output after itself; a plain server's outputs are named by its
// driver, and no client can add or rename one (a client's RandR monitors may bear any name, so
// they prove nothing).
bool HasXWaylandOutput(xcb_connection_t *connection) {
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, screen->root), nullptr));
    if (!resources)
        return false;
    const xcb_randr_output_t *outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    constexpr std::string_view kPrefix = "XWAYLAND";
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            connection,
            xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp),
            nullptr));
        if (!info)
            continue;
        const std::string_view name(
            reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
            xcb_randr_get_output_info_name_length(info.get()));
        if (name.substr(0, kPrefix.size()) == kPrefix)
            return true;
    }
    return false;
}

} // namespace

bool IsXWaylandServer(xcb_connection_t *connection) {
    // Only what the server itself offers counts: an atom of XWayland's, which any client may
    // intern on a plain server, would make that server refuse every capture. XWayland from 23.1
    // announces an extension of its own name; older ones are known by their outputs' names.
    constexpr std::string_view kExtension = "XWAYLAND";
    XcbReply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, kExtension.size(), kExtension.data()),
        nullptr));
    if (extension && extension->present)
        return true;
    return HasXWaylandOutput(connection);
}
