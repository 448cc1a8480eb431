#pragma once

// What the window manager running now takes care of. Without one (a bare X server, a kiosk) the
// program has to move, size and maximise its frame itself. Both are true on platforms where the
// window system always manages windows.

// A window manager is running that can iconify windows and give them back.
bool WindowManagerRunning();

// The running window manager maximises a window that asks for it.
bool WindowManagerMaximises();
