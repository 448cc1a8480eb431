/*
 * Asks the Wayland compositor, over a connection opened for one call, where its outputs lie and
 * which mode each runs. ReadWaylandOutputs() drives it: in the first round trip Announce() notes
 * the outputs and binds the xdg-output manager, then each output gets its own objects, whose
 * listeners fill its Output record during the later round trips. A failed round trip or one
 * incomplete output gives nullopt for the whole layout, not a partial list.
 */
#include "platform/wayland/OutputLayout.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <wayland-client.h>

namespace {

// The two xdg-output interfaces, written out as wayland-scanner would generate them: the build
// needs no protocol description for the few events read here.
const wl_interface *const kNoTypes[2] = {};
// Declared ahead because the request types below need its address, while its own definition needs
// the tables that follow.
extern const wl_interface kXdgOutputInterface;
const wl_interface *const kGetXdgOutputTypes[] = {&kXdgOutputInterface, &wl_output_interface};
// A row's position is its request number, so kGetXdgOutput = 1 picks the second. In "no", n is the
// new object and o the wl_output, matching the two type entries in order.
const wl_message kManagerRequests[] = {
    {"destroy", "", const_cast<const wl_interface **>(kNoTypes)},
    {"get_xdg_output", "no", const_cast<const wl_interface **>(kGetXdgOutputTypes)},
};
const wl_interface kManagerInterface = {"zxdg_output_manager_v1", 3, 2,
                                        kManagerRequests,         0, nullptr};
const wl_message kXdgOutputRequests[] = {
    {"destroy", "", const_cast<const wl_interface **>(kNoTypes)},
};
// Events are numbered by row too. "ii" takes two type slots, hence the two nulls in kNoTypes; the
// 2 in "2s" marks an event that exists since version 2.
const wl_message kXdgOutputEvents[] = {
    {"logical_position", "ii", const_cast<const wl_interface **>(kNoTypes)},
    {"logical_size", "ii", const_cast<const wl_interface **>(kNoTypes)},
    {"done", "", const_cast<const wl_interface **>(kNoTypes)},
    {"name", "2s", const_cast<const wl_interface **>(kNoTypes)},
    {"description", "2s", const_cast<const wl_interface **>(kNoTypes)},
};
const wl_interface kXdgOutputInterface = {"zxdg_output_v1",   3, 1,
                                          kXdgOutputRequests, 5, kXdgOutputEvents};
constexpr uint32_t kManagerDestroy = 0, kGetXdgOutput = 1, kXdgOutputDestroy = 0;

// libwayland reads a listener as an array of function pointers indexed by event number, so the
// fields must keep the row order of kXdgOutputEvents.
struct XdgOutputListener {
    void (*logicalPosition)(void *, wl_proxy *, int32_t, int32_t);
    void (*logicalSize)(void *, wl_proxy *, int32_t, int32_t);
    void (*done)(void *, wl_proxy *);
    void (*name)(void *, wl_proxy *, const char *);
    void (*description)(void *, wl_proxy *, const char *);
};

struct DisplayCloser {
    void operator()(wl_display *display) const { wl_display_disconnect(display); }
};
// Each proxy ends with its destroy request where it has one, before the display is closed.
struct ProxyCloser {
    // UINT32_MAX means no destroy request: only the client's side of the proxy is freed, as for
    // the registry and for wl_output, whose release request came with version 3.
    uint32_t destroyRequest = UINT32_MAX;
    void operator()(wl_proxy *proxy) const {
        if (destroyRequest != UINT32_MAX)
            wl_proxy_marshal_flags(proxy, destroyRequest, nullptr, wl_proxy_get_version(proxy),
                                   WL_MARSHAL_FLAG_DESTROY);
        else
            wl_proxy_destroy(proxy);
    }
};
using Proxy = std::unique_ptr<wl_proxy, ProxyCloser>;

// The listeners hold this record's address, so it must not move while events can arrive. Members
// are destroyed in reverse, xdgOutput before the output it was made from.
struct Output {
    Proxy output;
    Proxy xdgOutput;
    WaylandOutput described;
    // Set once a position has come, since (0, 0) is a real place and cannot stand for "unknown".
    bool placed = false;
};

struct Globals {
    wl_registry *registry = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> outputs; // name, version
    Proxy manager;
};

void Announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
              uint32_t version) {
    auto *globals = static_cast<Globals *>(data);
    // Outputs are only noted here, because the manager needed for their xdg-output may be
    // announced after them.
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        globals->outputs.emplace_back(name, version);
    } else if (std::strcmp(interface, kManagerInterface.name) == 0 && !globals->manager) {
        globals->manager = Proxy(static_cast<wl_proxy *>(wl_registry_bind(
                                     registry, name, &kManagerInterface, std::min(version, 3u))),
                                 ProxyCloser{kManagerDestroy});
    }
}
// Empty but needed: libwayland aborts when an event meets a null listener slot.
void Withdraw(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kRegistryListener = {Announce, Withdraw};

void Geometry(void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
              const char *, int32_t transform) {
    static_cast<Output *>(data)->described.transform = transform;
}
// A compositor may list several modes; only the one flagged current counts.
void Mode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output *>(data)->described.mode = QSize(width, height);
}
void OutputDone(void *, wl_output *) {}
void OutputScale(void *, wl_output *, int32_t) {}
// The two null slots are name and description, events of version 4, which an output bound at
// version 2 or lower is not sent.
const wl_output_listener kOutputListener = {Geometry,    Mode,    OutputDone,
                                            OutputScale, nullptr, nullptr};

// Moving keeps the size and LogicalSize() keeps the corner, so the two events may come in either
// order.
void LogicalPosition(void *data, wl_proxy *, int32_t x, int32_t y) {
    auto *output = static_cast<Output *>(data);
    output->described.logical.moveTopLeft(QPoint(x, y));
    output->placed = true;
}
void LogicalSize(void *data, wl_proxy *, int32_t width, int32_t height) {
    static_cast<Output *>(data)->described.logical.setSize(QSize(width, height));
}
void XdgDone(void *, wl_proxy *) {}
void XdgText(void *, wl_proxy *, const char *) {}
const XdgOutputListener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone, XdgText,
                                              XdgText};

} // namespace

qreal WaylandOutput::Scale() const {
    // A quarter turn lays the mode's width along the layout's height.
    const int across = transform % 2 ? mode.height() : mode.width();
    // Mode 3840 x 2160 with transform 1 and a logical width of 1080 gives 2160 / 1080 = 2.
    return logical.width() > 0 ? qreal(across) / logical.width() : 0;
}

std::optional<QList<WaylandOutput>> ReadWaylandOutputs() {
    // Without this check, wl_display_connect(nullptr) would try a default socket name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    const std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
    if (!display)
        return std::nullopt;
    // Declared after display, as are registry and outputs, so that their proxies are destroyed
    // while the connection is still open.
    Globals globals;
    const Proxy registry(reinterpret_cast<wl_proxy *>(wl_display_get_registry(display.get())));
    globals.registry = reinterpret_cast<wl_registry *>(registry.get());
    wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
    if (wl_display_roundtrip(display.get()) < 0 || !globals.manager)
        return std::nullopt;
    // Each output's own object, its place asked for at once; version 2 is all that is read.
    std::vector<std::unique_ptr<Output>> outputs;
    for (const auto &[name, version] : globals.outputs) {
        auto output = std::make_unique<Output>();
        output->output =
            Proxy(static_cast<wl_proxy *>(wl_registry_bind(
                      globals.registry, name, &wl_output_interface, std::min(version, 2u))),
                  ProxyCloser{});
        // Events are dispatched only in the round trips below, so none is missed before its
        // listener is set. The address passed stays good when the unique_ptr moves into the
        // vector.
        wl_proxy_add_listener(
            output->output.get(),
            reinterpret_cast<void (**)(void)>(const_cast<wl_output_listener *>(&kOutputListener)),
            output.get());
        output->xdgOutput =
            Proxy(wl_proxy_marshal_flags(globals.manager.get(), kGetXdgOutput, &kXdgOutputInterface,
                                         wl_proxy_get_version(globals.manager.get()), 0, nullptr,
                                         output->output.get()),
                  ProxyCloser{kXdgOutputDestroy});
        wl_proxy_add_listener(
            output->xdgOutput.get(),
            reinterpret_cast<void (**)(void)>(const_cast<XdgOutputListener *>(&kXdgOutputListener)),
            output.get());
        outputs.push_back(std::move(output));
    }
    // The first round trip binds; the second brings every event of the new objects.
    if (wl_display_roundtrip(display.get()) < 0 || wl_display_roundtrip(display.get()) < 0)
        return std::nullopt;
    QList<WaylandOutput> described;
    for (const auto &output : outputs) {
        // isEmpty() also catches a size that never came. With no outputs announced the loop does
        // not run and the result is an empty list, not nullopt.
        if (!output->placed || output->described.logical.isEmpty() ||
            output->described.mode.isEmpty())
            return std::nullopt;
        described.append(output->described);
    }
    return described;
}
