#include "settings/OverwriteInPlace.h"

#include <QFile>
#include <algorithm>

namespace {

bool WriteAt(QFile &file, qint64 offset, const char *data, qint64 size) {
    return file.seek(offset) && file.write(data, size) == size;
}

} // namespace

bool OverwriteInPlace(const QString &path, const QByteArray &bytes) {
    // Read-write does not truncate; unbuffered, so that every failing write shows at once.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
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
