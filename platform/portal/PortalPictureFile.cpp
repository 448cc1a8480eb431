#include "platform/portal/PortalPictureFile.h"

#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "core/UserTexts.h"
#include "platform/RegularFileRead.h"
#include "platform/qt/FileNameCodec.h"
#include "platform/qt/PictureDecoder.h"

#include <QByteArray>
#include <fcntl.h>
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

} // namespace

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
