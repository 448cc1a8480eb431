#include "platform/InputShape.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/shape.h>
#include <xcb/xcb.h>

void MakeInputFollowShape(QWidget &window) {
    // Other platforms (offscreen among them) may answer the X11 interface without a connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb") ||
        !window.testAttribute(Qt::WA_WState_Created))
        return;
    // Copied by the server from the shape Qt has just set on the same connection, so the two
    // agree to the pixel at every display scale.
    const auto id = xcb_window_t(window.winId());
    xcb_shape_combine(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_BOUNDING, id,
                      0, 0, id);
    xcb_flush(connection);
}
