#pragma once

#include "export/PdfWriter.h"

#include <QByteArray>

// The page image of a picture file's bytes. A JPEG file is embedded as it is (DCTDecode, no
// recompression) once libjpeg-turbo has decoded it whole without complaint; a PNG of 8-bit RGB
// keeps its checked image data as it is; any other picture (PNG, BMP) is decoded and stored
// losslessly as 8-bit RGB, deflated with PNG row filters, with an 8-bit soft mask when some pixel
// is not opaque. Throws EPlatformError with the reason (cut short, malformed, too large, not a
// picture) when the bytes cannot be read whole.
PdfPicture PdfPictureFromFile(const QByteArray &bytes);
