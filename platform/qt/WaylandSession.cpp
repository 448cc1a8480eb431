#include "platform/qt/WaylandSession.h"

#include "core/UserTexts.h"
#include "platform/MessageService.h"

#include <QTimer>
#include <QtGlobal>

bool InWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QStringLiteral("wayland"), Qt::CaseInsensitive) == 0;
}

void UseX11PlatformInWaylandSession() {
    if (!InWaylandSession())
        return;
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A native Wayland window cannot be see-through and click-through the way the frame is.
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("wayland"), Qt::CaseInsensitive))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

QString WaylandSessionNotice() {
    return UserTexts::WaylandSessionNotice();
}

void NoticeWaylandSessionOnceRunning(MessageService &messages) {
    if (!InWaylandSession())
        return;
    QTimer::singleShot(0, [&messages] { messages.ShowMessage(WaylandSessionNotice()); });
}
