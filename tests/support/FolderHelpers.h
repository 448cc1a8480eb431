#pragma once

#include "core/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

// Restores the current directory on every way out of a test, even one the test cannot enter
// again by name (deleted, or left without permission).
class CurrentDirGuard {
public:
    CurrentDirGuard() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CurrentDirGuard() {
        if (fd_)
            (void)!fchdir(fd_.get());
    }
    CurrentDirGuard(const CurrentDirGuard &) = delete;
    CurrentDirGuard &operator=(const CurrentDirGuard &) = delete;

private:
    UniqueFd fd_;
};

// Everything in a folder, hidden and temporary files included: what a failed write left behind.
inline QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file's bytes, or nothing when it cannot be read.
inline QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
