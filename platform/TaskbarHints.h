#pragma once

class QWidget;

// Keeps a secondary window off taskbars and pagers, so that it never shows as a second button of
// the program. Call it whenever the window is about to be shown: the window manager forgets the
// request when the window is hidden.
void KeepOffTaskbar(QWidget &window);
