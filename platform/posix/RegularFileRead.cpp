/*
 * Reads a whole regular file into memory, up to a size limit. The file is opened and checked
 * first, then read until the system reports its end, because the size found by the check serves
 * only as an early refusal and a hint for the buffer.
 */
#include "platform/RegularFileRead.h"

#include "core/UniqueFd.h"
#include "platform/qt/FileNameCodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

RegularFileRead ReadRegularFile(const QString &path, qint64 maxSize) {
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    const int fd =
        ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT ? RegularFileRead::Absent : RegularFileRead::Unreadable, {}, errno};
    const UniqueFd closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return {RegularFileRead::Unreadable, {}};
    // The size may change while it is read (or be 0 for generated files).
    return ReadToEnd(fd, info.st_size, maxSize);
}

RegularFileRead ReadToEnd(int fd, qint64 sizeHint, qint64 maxSize) {
    // Stops one byte past the limit.
    QByteArray bytes;
    // The hint only saves reallocations; clamped, a wrong one can neither be negative nor reserve
    // more than the limit.
    bytes.reserve(qsizetype(std::clamp<qint64>(sizeHint, 0, maxSize)));
    constexpr qint64 kChunk = 1 << 20;
    while (true) {
        // With maxSize 10 the first round asks for 11 bytes. If 10 arrive, the next asks for 1 and
        // gets 0, the end; if 11 arrive, no room is left and the file is too large.
        const qint64 room = std::min(kChunk, maxSize + 1 - bytes.size());
        if (room <= 0)
            return {RegularFileRead::Unreadable, {}};
        const qsizetype before = bytes.size();
        bytes.resize(before + room);
        const ssize_t got = ::read(fd, bytes.data() + before, size_t(room));
        if (got < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (got < 0)
            return {RegularFileRead::Unreadable, {}, errno};
        bytes.resize(before + got);
        if (got == 0)
            return {RegularFileRead::Read, std::move(bytes)};
    }
}
