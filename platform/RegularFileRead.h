#pragma once

#include <QByteArray>
#include <QString>

// Reads a file only when it is a regular file (or a link to one) of at most maxSize bytes, without
// ever blocking: a FIFO, a device (/dev/zero never ends) or a socket is unreadable, not waited on.
struct RegularFileRead {
    enum Outcome { Absent, Read, Unreadable } outcome = Absent;
    QByteArray bytes; // the content when Read
    int error = 0;    // the system's errno when the open or a read failed, else 0
};

// Absent when nothing is at path (a link leading nowhere included).
RegularFileRead ReadRegularFile(const QString &path, qint64 maxSize);

// Reads an open file to its end: Read, or Unreadable on a read error or past maxSize bytes.
// sizeHint (the size the file had when opened) only saves copies; the file may grow or shrink.
RegularFileRead ReadToEnd(int fd, qint64 sizeHint, qint64 maxSize);
