#pragma once

#include "export/PdfWriter.h"

#include <QByteArray>
#include <optional>

// The page of a PNG file whose image data a PDF reader can take as it is: 8-bit RGB without
// transparency, not interlaced. Its IDAT data is one zlib stream of rows behind PNG filter-type
// bytes, which is exactly what FlateDecode with PNG predictors reads, so the page costs no
// decoding and no compression. Every chunk's CRC, the header, the stream's checksum, its length
// and every filter-type byte are checked first; anything else, or anything odd, gives nothing
// and the caller decodes the file.
std::optional<PdfPicture> PngPassedThrough(const QByteArray &bytes);
