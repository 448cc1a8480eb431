#include "platform/WindowManager.h"

// Windows manages every top-level window itself: it minimises, restores and maximises them, and
// lays a window out in a tile (Snap) only when the user drags it there.
bool WindowManagerRunning() {
    return true;
}

bool WindowManagerMaximises() {
    return true;
}

bool WindowManagerTiles(unsigned long /*window*/) {
    return false;
}
