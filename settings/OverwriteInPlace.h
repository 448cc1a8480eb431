#pragma once

#include <QByteArray>
#include <QString>

// Puts bytes into the existing file at path without making a new file, for a folder that refuses
// new files. The part beyond the old end is written first: when the disk has no room for it, the
// file is cut back to its old length and keeps its old text. False when the file cannot be
// written, with the old text kept in that case, and when path is not itself a regular file (a link
// is not written through, a FIFO or a device not opened for good).
bool OverwriteInPlace(const QString &path, const QByteArray &bytes);
