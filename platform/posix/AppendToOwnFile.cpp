#include "platform/AppendToOwnFile.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/qt/FileNameCodec.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowCannotWrite(const QString &path, int error) {
    throw EPlatformError(UserTexts::CannotWriteFile(QDir::toNativeSeparators(path),
                                                    QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

OwnAppendFile::OwnAppendFile(UniqueFd fd, QString path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

QByteArray OwnAppendFile::Start(int maxBytes) const {
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    const ssize_t length = ::pread(fd_.get(), bytes.data(), bytes.size(), 0);
    bytes.truncate(length > 0 ? length : 0);
    return bytes;
}

bool OwnAppendFile::EndsLine() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0 || info.st_size == 0)
        return true;
    char last = 0;
    return ::pread(fd_.get(), &last, 1, info.st_size - 1) == 1 && last == '\n';
}

void OwnAppendFile::AppendLine(const QByteArray &line) {
    struct stat before {};
    if (::fstat(fd_.get(), &before) != 0)
        ThrowCannotWrite(path_, errno);
    // A file that ends in the middle of a line (cut off by an older writer, or one whose cut
    // below failed) gets that line ended first, so that this one stands on its own.
    const QByteArray bytes = (EndsLine() ? QByteArray() : QByteArray("\n")) + line + '\n';
    // Asked for in one call; a disk that takes only part of it is asked for the rest, which then
    // fails with the reason, and the part written is cut off again.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_.get(), bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            if (written > 0 && ::ftruncate(fd_.get(), before.st_size) != 0) {
                // Left cut: the next line starts by ending it.
            }
            ThrowCannotWrite(path_, error);
        }
        written += n;
    }
}

std::unique_ptr<OwnAppendFile> AppendToOwnFile(const QString &path) {
    // Non-blocking, so that a FIFO at the name is refused instead of waited on. Readable, so that
    // the writer can see how the file begins and ends.
    UniqueFd fd(::open(EncodeFileName(path).constData(),
                       O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                       0666));
    if (!fd) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return nullptr;
        ThrowCannotWrite(path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return nullptr;
    return std::make_unique<OwnAppendFile>(std::move(fd), path);
}
