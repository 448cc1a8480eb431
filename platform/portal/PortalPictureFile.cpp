#include "platform/portal/PortalPictureFile.h"

#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "core/UserTexts.h"
#include "platform/RegularFileRead.h"
#include "platform/qt/FileNameCodec.h"
#include "platform/qt/PictureDecoder.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A PNG of the largest layouts (several 8K outputs) stays far below this.
constexpr qint64 kMaxPictureFileSize = qint64(1) << 30;

// Files the portal writes just before it answers; a second covers clocks of coarse file systems.
constexpr qint64 kFreshnessSlackMs = 1000;

bool MadeForThisRequest(const struct stat &info, const QDateTime &requestedAt) {
    const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return modifiedMs + kFreshnessSlackMs >= requestedAt.toMSecsSinceEpoch();
}

// Removes the name only while it still leads to the file that was read.
void RemoveIfStill(const QByteArray &name, const struct stat &read) {
    struct stat now {};
    if (::lstat(name.constData(), &now) == 0 && now.st_dev == read.st_dev &&
        now.st_ino == read.st_ino)
        ::unlink(name.constData());
}

// A user's login name, or their number where the system knows no name for it.
QString UserName(uid_t uid) {
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

bool OwnPlainFile(const struct stat &info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

} // namespace

void ClaimPictureName(const QString &path) {
    const QByteArray name = EncodeFileName(path);
    const int created =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created >= 0) {
        const UniqueFd closer(created);
        return;
    }
    struct stat info {};
    if (errno == EEXIST && ::lstat(name.constData(), &info) == 0 && OwnPlainFile(info)) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const UniqueFd closer(fd);
        struct stat opened {};
        // Still the same file: the folder is shared, and only its owner can remove it there.
        if (fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino &&
            opened.st_dev == info.st_dev && OwnPlainFile(opened) && ::fchmod(fd, 0600) == 0 &&
            ::ftruncate(fd, 0) == 0)
            return;
    }
    throw EPlatformError(UserTexts::PortalPictureNameTaken(
        path, ::lstat(name.constData(), &info) == 0 ? UserName(info.st_uid) : QString()));
}

void ReleasePictureName(const QString &path) {
    const QByteArray name = EncodeFileName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && OwnPlainFile(info))
        ::unlink(name.constData());
}

QImage TakePortalPicture(const QString &path, const QDateTime &requestedAt) {
    const QByteArray name = EncodeFileName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EPlatformError(UserTexts::PortalPictureUnreadable(path));
    const UniqueFd closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size > kMaxPictureFileSize)
        throw EPlatformError(UserTexts::PortalPictureUnreadable(path));
    const RegularFileRead read = ReadToEnd(fd, info.st_size, kMaxPictureFileSize);
    if (MadeForThisRequest(info, requestedAt))
        RemoveIfStill(name, info);
    if (read.outcome != RegularFileRead::Read)
        throw EPlatformError(UserTexts::PortalPictureUnreadable(path));
    try {
        return DecodePictureBytes(read.bytes);
    } catch (const EPlatformError &) {
        throw EPlatformError(UserTexts::PortalPictureUnreadable(path));
    }
}
