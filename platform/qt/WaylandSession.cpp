#include "platform/qt/WaylandSession.h"

#include "core/UserTexts.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <memory>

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
    // Asking the bus may start the portal, which takes seconds: the frame is usable meanwhile,
    // and the portal is ready by the first capture.
    auto portal = std::make_shared<std::atomic<bool>>(false);
    QThread *probe = QThread::create([portal] { *portal = ScreenReadableInWaylandSession(); });
    QObject::connect(probe, &QThread::finished, qApp, [probe, portal, &messages] {
        probe->deleteLater();
        if (!*portal)
            messages.ShowMessage(WaylandSessionNotice());
    });
    probe->start();
}
