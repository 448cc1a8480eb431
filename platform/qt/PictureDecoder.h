#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes the bytes of a picture that another program offered, whatever they hold. Raises
// EPlatformError naming mimeType when they cannot be read whole: malformed, cut short, or too
// large to hold in memory. No pixel of the result comes from anywhere but the bytes.
QImage DecodePicture(const QByteArray &bytes, const QString &mimeType);
