#pragma once

class QWidget;

// Tells the window manager that a window is a toolbar torn off from the main window: it gets no
// minimise or maximise (it would be lost, or become a pane over the frame) and no taskbar or
// pager entry of its own. Call it whenever the window is about to be shown: the window manager
// forgets the state when the window is hidden.
void MarkAsTornOffToolbar(QWidget &window);
