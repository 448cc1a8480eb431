#pragma once

// What the window manager running now takes care of. Without one (a bare X server, a kiosk) the
// program has to move, size and maximise its frame itself. Both are true on platforms where the
// window system always manages windows.

// A window manager is running that can iconify windows and give them back.
bool WindowManagerRunning();

// The running window manager maximises a window that asks for it.
bool WindowManagerMaximises();

// The window manager lays the window out in tiles of its own instead of letting it float where
// the program puts it: the window then no longer covers what the user chose.
bool WindowManagerTiles(unsigned long window);
