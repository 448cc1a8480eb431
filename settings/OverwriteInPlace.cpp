#include "settings/OverwriteInPlace.h"

#include "platform/ExistingFileOpen.h"

#include <QFile>
#include <algorithm>

namespace {

bool WriteAt(QFile &file, qint64 offset, const char *data, qint64 size) {
    return file.seek(offset) && file.write(data, size) == size;
}

} // namespace

bool OverwriteInPlace(const QString &path, const QByteArray &bytes) {
    // Only the regular file at path itself: never through a link, never a FIFO or a device.
    const UniqueFd fd = OpenExistingRegularFile(path);
    if (!fd)
        return false;
    // Read-write does not truncate; unbuffered, so that every failing write shows at once. The
    // descriptor stays ours, closed after the file is done with it.
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadWrite | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return false;
    const qint64 oldSize = file.size();
    const qint64 newSize = bytes.size();
    if (newSize > oldSize &&
        !WriteAt(file, oldSize, bytes.constData() + oldSize, newSize - oldSize)) {
        file.resize(oldSize);
        return false;
    }
    // Overwriting blocks the file already has needs no room on the disk.
    if (!WriteAt(file, 0, bytes.constData(), std::min(oldSize, newSize)))
        return false;
    return newSize >= oldSize || file.resize(newSize);
}
