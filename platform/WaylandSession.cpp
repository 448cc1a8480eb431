/*
 * Detects a Wayland session from the environment, steers Qt to X11 there and tells the user what
 * that limits. The platform choice must come before the application object is constructed, because
 * Qt reads the variable then.
 */
#include "platform/WaylandSession.h"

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
    // An explicit choice such as "offscreen" stays, but "wayland;xcb" becomes "xcb".
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    // A native Wayland window cannot be see-through and click-through the way the frame is.
    if (chosen.isEmpty() || chosen.contains(QStringLiteral("wayland"), Qt::CaseInsensitive))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

QString WaylandSessionNotice() {
    return QStringLiteral(
        "Wayland のセッションで起動しました。\n\n"
        "Wayland では、X11 のプログラム (XWayland 上で動くこのプログラム) は他のウィンドウや"
        "デスクトップの画面を読み取れません。そのため、単体キャプチャと連続キャプチャは画像を"
        "保存できません (押すとその旨を表示し、真っ黒な画像は保存しません)。\n\n"
        "画面を保存するには、X11 のセッション (ログイン画面で「Xorg」などを選択) "
        "で起動してください。");
}

void NoticeWaylandSessionOnceRunning(MessageService &messages) {
    if (!InWaylandSession())
        return;
    // The zero timer fires only once the event loop runs; messages is held by reference and must
    // still exist then.
    QTimer::singleShot(0, [&messages] { messages.ShowMessage(WaylandSessionNotice()); });
}
