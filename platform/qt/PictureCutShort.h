#pragma once

#include <QByteArray>

// True when the bytes of a PNG, BMP, JPEG or GIF file end before the picture does. The decoders
// read such files without complaint and make up the missing part (grey, black, or whatever the
// memory held), so the end is checked before decoding. Other formats, and files that are not of
// the format at all, give false: the decoder judges those.
bool PictureCutShort(const QByteArray &bytes, const QByteArray &format);
