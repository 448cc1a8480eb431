#pragma once

#include "core/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <memory>

// A file of this user that lines are appended to, each one whole or not at all: a line that the
// disk cannot take in full is cut off again, so that a reader never meets half of one and the
// next line does not run on from it. Only one writer is expected.
class OwnAppendFile {
public:
    OwnAppendFile(UniqueFd fd, QString path);
    OwnAppendFile(const OwnAppendFile &) = delete;
    OwnAppendFile &operator=(const OwnAppendFile &) = delete;

    // Up to maxBytes from the start of the file, and whether it ends with a line break (true when
    // it is empty).
    QByteArray Start(int maxBytes) const;
    bool EndsLine() const;
    // Appends line and a line break, handed to the system before it returns (nothing waits in a
    // buffer); throws EPlatformError naming the file and the reason, leaving the file as it was.
    void AppendLine(const QByteArray &line);

private:
    UniqueFd fd_;
    QString path_;
};

// Opens path for appending, making the file when it is missing. Only a regular file of this user
// is appended to: a link at path is never followed, and anything else there (a FIFO, a folder,
// another user's file) gives nullptr so that the caller can take another name. Other failures
// (a folder that cannot be written) throw EPlatformError naming the file and the system's reason.
// Made by the POSIX backend (platform/posix/).
std::unique_ptr<OwnAppendFile> AppendToOwnFile(const QString &path);
