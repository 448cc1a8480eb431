#pragma once

#include <QIODevice>

// Writes all of data to device or throws EPlatformError with the device's reason.
void WriteAll(QIODevice &device, const void *data, qint64 size);
