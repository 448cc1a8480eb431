#pragma once

#include <QFile>
#include <QString>
#include <memory>

// Opens path for appending, making the file when it is missing. Only a regular file of this user
// is appended to: a link at path is never followed, and anything else there (a FIFO, a folder,
// another user's file) gives nullptr so that the caller can take another name. Other failures
// (a folder that cannot be written) throw EPlatformError naming the file and the system's reason.
// Every write of the returned file goes straight to the system.
std::unique_ptr<QFile> AppendToOwnFile(const QString &path);
