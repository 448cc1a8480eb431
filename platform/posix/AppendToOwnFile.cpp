#include "platform/posix/AppendToOwnFile.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/qt/FileNameCodec.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<QFile> AppendToOwnFile(const QString &path) {
    // Non-blocking, so that a FIFO at the name is refused instead of waited on.
    const int fd = ::open(
        EncodeFileName(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return nullptr;
        throw EPlatformError(UserTexts::CannotWriteFile(
            QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EPlatformError(
            UserTexts::CannotWriteFile(QDir::toNativeSeparators(path), file->errorString()));
    }
    return file;
}
