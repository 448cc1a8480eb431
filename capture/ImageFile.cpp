/*
 * Saves a picture to disk in the format a code selects. The code decides both extension and
 * encoder, and one without an extension ends the call before anything is written. Both save
 * functions split the path into folder and name, then pass on a callback that encodes into the
 * device it is given. Errors from that step are thrown again with the full path added.
 */
#include "capture/ImageFile.h"

#include "capture/BmpWriter.h"
#include "capture/JpegWriter.h"
#include "capture/PngWriter.h"
#include "core/NumberedName.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/SafeFileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <new>
#include <utility>

namespace {

[[noreturn]] void ThrowWriteError(const QString &path, const QString &reason) {
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    throw EPlatformError(UserTexts::CannotWriteFile(fullPath, reason));
}

// An unknown code writes nothing and raises no error, so both save functions test the extension
// first.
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

namespace {

// The returned writer refers to the caller's picture rather than holding its own, so it must not
// outlive that picture.
ContentWriter ImageWriter(const QImage &picture, int saveImgFormat) {
    return [&picture, saveImgFormat](QIODevice &out) {
        try {
            WriteImage(picture, saveImgFormat, out);
        } catch (const std::bad_alloc &) {
            // Converted so that running out of memory also reaches the catch blocks below and gets
            // the path added.
            throw EPlatformError(UserTexts::NotEnoughMemory());
        }
    };
}

// The folder part of a path, with its separator, and the file name after it.
std::pair<QString, QString> SplitFolder(const QString &path) {
    // With '/' as separator, "shots/a.png" gives "shots/" and "a.png". Without a separator the
    // index is -1, so the folder is empty and the whole path is the name.
    const qsizetype separator = path.lastIndexOf(QDir::separator());
    return {path.left(separator + 1), path.mid(separator + 1)};
}

} // namespace

bool SaveImageAs(const QImage &picture, int saveImgFormat, const QString &path) {
    if (ImageExtension(saveImgFormat).isEmpty())
        return false;
    const auto [folder, name] = SplitFolder(path);
    try {
        WriteReplacingFile(folder, name, ImageWriter(picture, saveImgFormat));
    } catch (const EPlatformError &error) {
        ThrowWriteError(path, error.Message());
    }
    return true;
}

QString SaveImageFile(const QImage &picture, int saveImgFormat, const QString &folder,
                      const QString &timeStamp) {
    const QString extension = ImageExtension(saveImgFormat);
    if (extension.isEmpty())
        return {};
    const QString path = folder + timeStamp + extension;
    // Split only after joining, since folder may end in part of a name: "shots/cap_" and "1" give
    // "shots/" and "cap_1".
    const auto [fileFolder, baseName] = SplitFolder(folder + timeStamp);
    // A clock set back or two pictures in one millisecond repeat a name: "_1", "_2", ... keep
    // every earlier picture.
    const auto nameForTry = [&baseName, &extension](int tries) {
        return NumberedName(baseName, extension, tries);
    };
    try {
        const QString name =
            WriteNewFile(fileFolder, nameForTry, ImageWriter(picture, saveImgFormat));
        // The name really used, which may carry a number that path lacks.
        return fileFolder + name;
    } catch (const EPlatformError &error) {
        ThrowWriteError(path, error.Message());
    }
}
