#include "platform/NotificationArea.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

bool NotificationAreaMayAppear() {
    // On X11 Qt watches the notification area's selection itself and docks a shown icon whenever
    // a new owner announces itself. Other platform plugins (offscreen, native Wayland) follow no
    // area that comes later.
    return QSystemTrayIcon::isSystemTrayAvailable() ||
           QGuiApplication::platformName() == QLatin1String("xcb");
}
