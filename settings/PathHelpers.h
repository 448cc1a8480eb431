#pragma once

#include <QString>

// The path with the platform's folder separator at its end ("/" on Linux, "\" on Windows); the
// empty path becomes the separator alone.
QString AddTrailingBackslash(const QString &path);

// Whether a folder is there; a link counts when its target is a folder that can be reached.
bool DirectoryExists(const QString &path);

// The path when a folder is there (a link counts when its target is a folder that can be reached)
// or when one level of folder can be made there; else the empty string. Relative paths are taken
// from the current directory.
QString EnsureFolder(const QString &path);
