#include "capture/DeviceWrite.h"

#include "core/PlatformError.h"

void WriteAll(QIODevice &device, const void *data, qint64 size) {
    // A short write (a disk filling up) is retried: the retry fails with the system's reason.
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const qint64 written = device.write(bytes, size);
        if (written <= 0)
            throw EPlatformError(device.errorString());
        bytes += written;
        size -= written;
    }
}
