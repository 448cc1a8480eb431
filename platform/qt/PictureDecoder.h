#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The program's one bound on a decoded picture, for every decode in the process (the toolkit
// keeps it process-wide). Called once at start-up, before anything is decoded, so that a picture
// is read or refused alike whichever path decodes it and whatever was decoded before.
void InstallPictureAllocationLimit();

// True when a picture of this size cannot be held within that bound at 4 bytes a pixel (the
// pictures are written at that depth). For decoders outside the toolkit, asked before they
// allocate, so that every format is refused at the same size.
bool PictureTooLargeToHold(int width, int height);

// Decodes the bytes of a picture that another program offered, whatever they hold. Raises
// EPlatformError naming mimeType when they cannot be read whole: malformed, cut short, or too
// large to hold in memory. No pixel of the result comes from anywhere but the bytes.
QImage DecodePicture(const QByteArray &bytes, const QString &mimeType);

// The same, for callers that name the source themselves: the EPlatformError carries only the
// reason (cut short, too large, malformed, not a picture format).
QImage DecodePictureBytes(const QByteArray &bytes);
