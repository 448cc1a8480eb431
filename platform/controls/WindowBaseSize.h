#pragma once

#include <QObject>

// Gives every top-level window a base size of 0 before it is first mapped. Left unset it is
// (-1, -1), which Qt scales and writes into the window's size hints at a fractional display
// scale; a window manager that reads the negative base size as unsigned (fluxbox) makes the
// window 65535 pixels square. A base size a window sets itself is kept.
class WindowBaseSizeGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
