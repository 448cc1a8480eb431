#pragma once

#include <QImage>
#include <QString>

// Image format codes of the settings: 0 PNG, 1 BMP, 2 JPEG; any other code writes nothing.
enum ImageFormatCode { PngFormat = 0, BmpFormat = 1, JpegFormat = 2 };

// ".png", ".bmp" or ".jpg" for the codes above, "" for any other code.
QString ImageExtension(int saveImgFormat);

// Writes picture to exactly path in the format of the code, atomically (a temporary file in the
// same folder, then renamed over the name): a failure leaves no partial file and keeps an existing
// entry of that name intact; otherwise that entry is replaced (a link there is not followed). For
// the tools that write to a path their user names. Returns false, writing nothing, for
// a code that writes nothing. On failure throws EPlatformError whose text holds the full native
// path and the system's reason.
bool SaveImageAs(const QImage &picture, int saveImgFormat, const QString &path);

// Writes picture as a new file folder + timeStamp + extension (joined with no separator added),
// atomically like SaveImageAs, and returns its path, or returns "" for a code that writes nothing.
// An existing entry of that name (a picture, a link, anything) is never followed nor replaced: the
// picture then takes the first free name timeStamp + "_1", "_2", ... + extension. Failures throw
// as SaveImageAs does, naming folder + timeStamp + extension.
QString SaveImageFile(const QImage &picture, int saveImgFormat, const QString &folder,
                      const QString &timeStamp);
