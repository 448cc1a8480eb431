#include "platform/WindowSystemView.h"

#include "platform/x11/XcbReply.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *QtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The child of the root that holds window: the window manager's frame, or window itself.
struct TopLevel {
    xcb_window_t window = XCB_NONE;
    xcb_window_t root = XCB_NONE;
};

TopLevel TopLevelOf(xcb_connection_t *c, xcb_window_t window) {
    // Window managers nest a client a level or two deep; a bound keeps a broken tree finite.
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return {window, tree->root};
        window = tree->parent;
    }
    return {};
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void SetCardinals(xcb_connection_t *c, xcb_window_t window, const char *name,
                  std::initializer_list<uint32_t> values) {
    const xcb_atom_t atom = Atom(c, name);
    if (atom == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32,
                        uint32_t(values.size()), std::data(values));
}

void SayNoShadow(const QWidget &window) {
    xcb_connection_t *c = QtConnection();
    if (!c || !window.internalWinId())
        return;
    const auto id = xcb_window_t(window.internalWinId());
    // Frame extents mean "this window draws its own shadow" (client-side decorated windows set
    // them): picom's usual configuration then paints none. Ours are zero: the window is exactly
    // what it draws.
    SetCardinals(c, id, "_GTK_FRAME_EXTENTS", {0, 0, 0, 0});
    // An explicit opacity takes precedence over a compositor's dimming of inactive windows.
    SetCardinals(c, id, "_NET_WM_WINDOW_OPACITY", {0xffffffffu});
    xcb_flush(c);
}

// The window through which a compositing manager holds the selection of screen 0, or none.
xcb_window_t CompositorSelectionOwner(xcb_connection_t *c) {
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, Atom(c, "_NET_WM_CM_S0")), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

// window's top level and its attributes, while it is on the screen.
struct ShownTopLevel {
    TopLevel top;
    XcbReply<xcb_get_window_attributes_reply_t> attributes;
};

std::optional<ShownTopLevel> ShownTopLevelOf(xcb_connection_t *c, xcb_window_t window) {
    const TopLevel top = TopLevelOf(c, window);
    if (top.window == XCB_NONE)
        return std::nullopt;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top.window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    return ShownTopLevel{top, std::move(attributes)};
}

// How often and how long the frame looks for a compositor that has begun to watch it.
constexpr std::chrono::milliseconds kNoShadowWatchInterval{20};
constexpr qint64 kNoShadowWatchLimit = 10000;
// Time a compositor is given to repaint after hearing that the frame casts no shadow.
constexpr std::chrono::milliseconds kCompositorCatchUp{150};

// When each window last told a compositor that was watching it that it casts no shadow.
std::unordered_map<xcb_window_t, std::chrono::steady_clock::time_point> &NoShadowTold() {
    static std::unordered_map<xcb_window_t, std::chrono::steady_clock::time_point> told;
    return told;
}

std::optional<std::chrono::steady_clock::time_point> NoShadowToldAt(const QWidget &window) {
    const auto found = NoShadowTold().find(xcb_window_t(window.internalWinId()));
    if (found == NoShadowTold().end())
        return std::nullopt;
    return found->second;
}

// Whether a compositor watches the properties of window's top level: once it does, it has seen
// the window mapped. Under a window manager that is someone watching the manager's frame (the
// manager itself does not); a window without a manager is its own top level, which we watch
// ourselves, so there being mapped is all that can be known.
bool CompositorWatches(xcb_connection_t *c, xcb_window_t own) {
    const std::optional<ShownTopLevel> shown = ShownTopLevelOf(c, own);
    if (!shown)
        return false;
    const auto &attributes = shown->attributes;
    return shown->top.window == own ||
           ((attributes->all_event_masks & XCB_EVENT_MASK_PROPERTY_CHANGE) &&
            !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE));
}

// Says once, when a compositor watches window, that it casts no shadow. True once said.
bool TellListeningCompositorNoShadow(const QWidget &window) {
    if (NoShadowToldAt(window))
        return true;
    xcb_connection_t *c = QtConnection();
    if (!c || !window.internalWinId())
        return true;
    const auto own = xcb_window_t(window.internalWinId());
    if (!CompositorWatches(c, own))
        return false;
    SayNoShadow(window);
    NoShadowTold()[own] = std::chrono::steady_clock::now();
    return true;
}

} // namespace

bool TopLevelStillCovers(const QWidget &window, const QRect &rootRect) {
    xcb_connection_t *c = QtConnection();
    if (!c || !window.internalWinId() || rootRect.isEmpty())
        return false;
    const std::optional<ShownTopLevel> shown =
        ShownTopLevelOf(c, xcb_window_t(window.internalWinId()));
    if (!shown)
        return false;
    const TopLevel &top = shown->top;
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, top.window, top.root, 0, 0), nullptr));
    // An unshaped window answers with its whole rectangle.
    XcbReply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, top.window, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!origin || !shape)
        return false;
    const QRect local = rootRect.translated(-origin->dst_x, -origin->dst_y);
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(shape.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(shape.get());
    for (int i = 0; i < count; ++i) {
        if (QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).intersects(local))
            return true;
    }
    return false;
}

bool CompositorRunning() {
    xcb_connection_t *c = QtConnection();
    return c && CompositorSelectionOwner(c) != XCB_NONE;
}

bool CompositorFollowsShapeChanges() {
    xcb_connection_t *c = QtConnection();
    const xcb_window_t owner = c ? CompositorSelectionOwner(c) : xcb_window_t(XCB_NONE);
    if (owner == XCB_NONE)
        return false;
    XcbReply<xcb_get_property_reply_t> version(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, owner, Atom(c, "COMPTON_VERSION"), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    return version && version->type != XCB_NONE;
}

void UseVisualWithAlphaUnderCompositor(QWidget &window) {
    if (CompositorRunning())
        window.setAttribute(Qt::WA_TranslucentBackground);
}

void AskCompositorsForNoShadow(QWidget &window) {
    SayNoShadow(window);
    // A window without a window manager cannot see when a compositor starts watching it: it is
    // told a few more times in the first seconds.
    for (const int delay : {300, 1000, 3000})
        QTimer::singleShot(delay, &window, [&window] { SayNoShadow(window); });
    // Only a compositor that runs already can have worked the shadow out before hearing of it;
    // without one the program stays idle (a compositor started later reads the request when it
    // first maps the window, and each capture makes sure of it again).
    if (!CompositorRunning())
        return;
    // xcompmgr works a window's shadow out when it first sees the window configured, before it
    // is mapped and before it has looked at its visual, and keeps that shadow until the window's
    // size or opacity changes; it hears of the opacity only once it has seen the window mapped
    // and begun to watch its properties. So the request is said again as soon as someone other
    // than the window manager watches them, which is ordered after the compositor's own look.
    auto *watch = new QTimer(&window);
    watch->setInterval(kNoShadowWatchInterval);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, since] {
        if (TellListeningCompositorNoShadow(window) || since->hasExpired(kNoShadowWatchLimit)) {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start();
}

void WaitForCompositorToDropShadow(const QWidget &window, std::chrono::milliseconds deadline) {
    const auto caughtUp = [&window] {
        const auto told = NoShadowToldAt(window);
        return told && std::chrono::steady_clock::now() - *told >= kCompositorCatchUp;
    };
    // Every capture passes here: once the compositor has caught up, no round trip is needed.
    if (caughtUp() || !window.testAttribute(Qt::WA_TranslucentBackground) || !CompositorRunning())
        return;
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(deadline.count())) {
        TellListeningCompositorNoShadow(window);
        if (caughtUp())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ClearToTransparent(const QWidget &window, const QRect &rect) {
    xcb_connection_t *c = QtConnection();
    if (!c || !window.internalWinId() || rect.isEmpty())
        return;
    const auto id = xcb_window_t(window.internalWinId());
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t transparent = 0;
    xcb_create_gc(c, gc, id, XCB_GC_FOREGROUND, &transparent);
    const xcb_rectangle_t area{int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                               uint16_t(rect.height())};
    xcb_poly_fill_rectangle(c, id, gc, 1, &area);
    xcb_free_gc(c, gc);
    xcb_flush(c);
}

std::vector<QRect> OtherWindowsBeneath(const QWidget &window, const QRect &rootRect) {
    xcb_connection_t *c = QtConnection();
    if (!c || !window.internalWinId() || rootRect.isEmpty())
        return {};
    const TopLevel top = TopLevelOf(c, xcb_window_t(window.internalWinId()));
    if (top.window == XCB_NONE)
        return {};
    const xcb_window_t own = top.window;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, top.root), nullptr));
    if (!tree)
        return {};
    // Children come bottom first: those before our top level lie beneath it.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const int ownIndex = int(std::find(children, children + count, own) - children);
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < ownIndex; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    std::vector<QRect> beneath;
    for (int i = 0; i < ownIndex; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[size_t(i)], nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookies[size_t(i)], nullptr));
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = geometry->border_width;
        const QRect shown = QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                                  geometry->height + 2 * border) &
                            rootRect;
        if (!shown.isEmpty())
            beneath.push_back(shown);
    }
    return beneath;
}
