#include "platform/WindowSystemView.h"

#include <QRect>
#include <QWidget>

// The desktop window manager composes every window from its own picture: a window's region (the
// mask) takes effect at once, windows beneath never have to repaint what it uncovers, and a
// borderless window casts no shadow. None of the X11 compositor workarounds apply.

bool TopLevelStillCovers(const QWidget & /*window*/, const QRect & /*rootRect*/) {
    return false; // not known: the grab then looks at the pixels themselves
}

bool CompositorRunning() {
    return false; // nothing the program has to work around
}

bool CompositorFollowsShapeChanges() {
    return true;
}

void UseVisualWithAlphaUnderCompositor(QWidget & /*window*/) {}

void AskCompositorsForNoShadow(QWidget & /*window*/) {}

void WaitForCompositorToDropShadow(const QWidget & /*window*/,
                                   std::chrono::milliseconds /*deadline*/) {}

void ClearToTransparent(const QWidget & /*window*/, const QRect & /*rect*/) {}

std::vector<QRect> OtherWindowsBeneath(const QWidget & /*window*/, const QRect & /*rootRect*/) {
    return {}; // composed from pictures the desktop keeps: nothing beneath redraws
}
