#include "capture/ImageFile.h"

#include "capture/BmpWriter.h"
#include "capture/JpegWriter.h"
#include "capture/PngWriter.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <new>

namespace {

[[noreturn]] void ThrowWriteError(const QString &path, const QString &reason) {
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    throw EPlatformError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fullPath, reason));
}

void WriteImage(const QImage &picture, int saveImgFormat, QIODevice &out) {
    switch (saveImgFormat) {
    case PngFormat:
        WritePng(picture, out);
        break;
    case BmpFormat:
        WriteBmp(picture, out);
        break;
    case JpegFormat:
        WriteJpeg(picture, out);
        break;
    }
}

} // namespace

QString ImageExtension(int saveImgFormat) {
    switch (saveImgFormat) {
    case PngFormat:
        return QStringLiteral(".png");
    case BmpFormat:
        return QStringLiteral(".bmp");
    case JpegFormat:
        return QStringLiteral(".jpg");
    default:
        return {};
    }
}

bool SaveImageAs(const QImage &picture, int saveImgFormat, const QString &path) {
    if (ImageExtension(saveImgFormat).isEmpty())
        return false;
    // Until commit() everything goes to a temporary file, which the destructor removes on any
    // way out; the old file of the same name is only replaced by a complete new one. Unbuffered:
    // the writers hand over large blocks, and a failing write then reports the system's reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowWriteError(path, file.errorString());
    try {
        WriteImage(picture, saveImgFormat, file);
    } catch (const EPlatformError &error) {
        ThrowWriteError(path, error.Message());
    } catch (const std::bad_alloc &) {
        ThrowWriteError(path, QStringLiteral("Not enough memory."));
    }
    if (!file.commit())
        ThrowWriteError(path, file.errorString());
    return true;
}

QString SaveImageFile(const QImage &picture, int saveImgFormat, const QString &folder,
                      const QString &timeStamp) {
    const QString path = folder + timeStamp + ImageExtension(saveImgFormat);
    return SaveImageAs(picture, saveImgFormat, path) ? path : QString();
}
