#include "capture/DeviceWrite.h"

#include "platform/PlatformError.h"

void WriteAll(QIODevice &device, const void *data, qint64 size) {
    if (device.write(static_cast<const char *>(data), size) != size)
        throw EPlatformError(device.errorString());
}
