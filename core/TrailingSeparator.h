#pragma once

#include <QDir>
#include <QString>

// The path with the platform's folder separator at its end ("/" on Linux, "\" on Windows); the
// empty path becomes the separator alone.
inline QString AddTrailingBackslash(const QString &path) {
    return path.endsWith(QDir::separator()) ? path : path + QDir::separator();
}
