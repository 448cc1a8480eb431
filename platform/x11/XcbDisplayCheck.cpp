#include "platform/DisplayCheck.h"

#include "core/UserTexts.h"

#include <QByteArray>
#include <xcb/xcb.h>

namespace {

// The value given on the command line after option (as Qt reads it: -option value), else the
// environment variable's.
QByteArray Setting(int argc, char **argv, const char *option, const char *variable) {
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == option || arg == QByteArray("-") + option)
            return argv[i + 1];
    }
    return qgetenv(variable);
}

} // namespace

QString DisplayProblem(int argc, char **argv) {
    // Another platform plugin asked for by name (offscreen, for one) needs no X server.
    const QByteArray platform = Setting(argc, argv, "-platform", "QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return {};
    const QByteArray display = Setting(argc, argv, "-display", "DISPLAY");
    if (display.isEmpty())
        return UserTexts::NoDisplaySet();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return UserTexts::DisplayUnreachable(QString::fromLocal8Bit(display));
    return {};
}
