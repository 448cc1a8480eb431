#include "platform/ExistingFileOpen.h"

#include "platform/qt/FileNameCodec.h"

#include <fcntl.h>
#include <sys/stat.h>

UniqueFd OpenExistingRegularFile(const QString &path) {
    // Non-blocking, so that a FIFO is refused by the test below instead of waited on.
    UniqueFd fd(::open(EncodeFileName(path).constData(),
                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return {};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return fd;
}
