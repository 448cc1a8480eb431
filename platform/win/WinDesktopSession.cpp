#include "platform/DisplayCheck.h"
#include "platform/InputShape.h"
#include "platform/NotificationArea.h"
#include "platform/ScreenDrawingWatch.h"
#include "platform/SessionBus.h"
#include "platform/TornOffToolbar.h"

#include <QWidget>

#include <windows.h>

// What the desktop of a Windows session answers to the questions an X11 session raises.

QString DisplayProblem(int /*argc*/, char ** /*argv*/) {
    return {}; // a windowed program always has its desktop
}

void KeepSessionBusFromAutolaunching() {} // no session bus on Windows

bool NotificationAreaMayAppear() {
    // The taskbar's notification area comes back when Explorer restarts; the toolkit puts the
    // icon into it again.
    return true;
}

std::unique_ptr<ScreenDrawingWatch> WatchScreenDrawing() {
    return nullptr; // not needed: windows beneath never redraw what the frame uncovers
}

void MakeInputFollowShape(QWidget & /*window*/) {} // clicks follow a window's region already

void MarkAsTornOffToolbar(QWidget &window) {
    // A tool window has no taskbar button and no minimise or maximise of its own.
    const auto handle = reinterpret_cast<HWND>(window.winId());
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    if ((style & WS_EX_TOOLWINDOW) == 0)
        SetWindowLongPtrW(handle, GWL_EXSTYLE, style | WS_EX_TOOLWINDOW);
}
