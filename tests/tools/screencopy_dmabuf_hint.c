/* Preloaded into xdg-desktop-portal-wlr by the Wayland end-to-end test, so that the portal casts
 * the screen of a headless sway without a GPU.
 *
 * Such a sway renders with pixman and offers screencopy frames in shared memory only.
 * xdg-desktop-portal-wlr 0.7 refuses to start any screen cast unless the compositor also names a
 * DMA-BUF format for the frame, although without a GPU device of its own it never uses one: it
 * then streams shared memory, which is what the program reads. This library names the frame's
 * own format as a DMA-BUF format to the portal, just before the compositor's buffer_done. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

struct wl_proxy;

/* zwlr_screencopy_frame_v1's events, in the protocol's order. */
struct frame_listener {
    void (*buffer)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*flags)(void *, struct wl_proxy *, uint32_t);
    void (*ready)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t);
    void (*failed)(void *, struct wl_proxy *);
    void (*damage)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*linux_dmabuf)(void *, struct wl_proxy *, uint32_t, uint32_t, uint32_t);
    void (*buffer_done)(void *, struct wl_proxy *);
};

/* The portal runs its Wayland events on one thread. */
static struct frame_listener given;
static struct frame_listener ours;
static uint32_t frame_width, frame_height;

const char *wl_proxy_get_class(struct wl_proxy *proxy);

static void on_buffer(void *data, struct wl_proxy *frame, uint32_t format, uint32_t width,
                      uint32_t height, uint32_t stride) {
    frame_width = width;
    frame_height = height;
    given.buffer(data, frame, format, width, height, stride);
}

static void on_buffer_done(void *data, struct wl_proxy *frame) {
    const uint32_t xrgb8888 = 0x34325258; /* DRM_FORMAT_XRGB8888, "XR24" */
    given.linux_dmabuf(data, frame, xrgb8888, frame_width, frame_height);
    given.buffer_done(data, frame);
}

int wl_proxy_add_listener(struct wl_proxy *proxy, void (**implementation)(void), void *data) {
    static int (*real)(struct wl_proxy *, void (**)(void), void *);
    if (!real) {
        /* dlsym's answer holds the function's address (POSIX); ISO C has no cast for it. */
        void *symbol = dlsym(RTLD_NEXT, "wl_proxy_add_listener");
        memcpy(&real, &symbol, sizeof real);
    }
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") != 0)
        return real(proxy, implementation, data);
    memcpy(&given, implementation, sizeof given);
    ours = given;
    ours.buffer = on_buffer;
    ours.buffer_done = on_buffer_done;
    return real(proxy, (void (**)(void)) & ours, data);
}
