#pragma once

#include <QRect>
#include <QtGlobal>
#include <cmath>

// A logical coordinate in device pixels, rounded to the nearest one.
inline int ScaledToDevice(int logical, qreal ratio) {
    return int(std::lround(logical * ratio));
}

// A logical rectangle in device pixels. Each edge is scaled and rounded on its own, as the window
// system scales windows and their shapes: rectangles that meet in logical pixels still meet
// exactly, at any scale.
inline QRect ScaledToDevice(const QRect &logical, qreal ratio) {
    return QRect(
        QPoint(ScaledToDevice(logical.left(), ratio), ScaledToDevice(logical.top(), ratio)),
        QPoint(ScaledToDevice(logical.left() + logical.width(), ratio) - 1,
               ScaledToDevice(logical.top() + logical.height(), ratio) - 1));
}
