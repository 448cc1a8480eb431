#pragma once

#include "core/UniqueFd.h"

#include <QString>

// Opens the regular file at path itself for reading and writing, without making, truncating or
// waiting on anything: a link is not followed, a FIFO or a device is not opened for good, and a
// missing file stays missing. An empty descriptor when path is not such a file or cannot be
// opened. Made by the platform's backend.
UniqueFd OpenExistingRegularFile(const QString &path);
