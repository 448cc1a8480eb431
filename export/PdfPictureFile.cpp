#include "export/PdfPictureFile.h"

#include "capture/PngWriter.h"
#include "capture/XrgbPixels.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "export/JpegOrientation.h"
#include "export/PngPassThrough.h"
#include "platform/qt/PictureCutShort.h"
#include "platform/qt/PictureDecoder.h"

#include <memory>
#include <turbojpeg.h>
#include <vector>
#include <zlib.h>

namespace {

// Deflates fast: screen pictures compress well at low levels, and export time counts for long
// runs.
constexpr int kDeflateLevel = 2;

bool IsJpeg(const QByteArray &bytes) {
    return bytes.startsWith("\xff\xd8\xff");
}

struct TurboJpegHandle {
    tjhandle handle = tjInitDecompress();
    ~TurboJpegHandle() {
        if (handle)
            tjDestroy(handle);
    }
};

PdfPicture JpegPicture(const QByteArray &bytes) {
    if (PictureCutShort(bytes, "jpeg"))
        throw EPlatformError(UserTexts::PictureCutShort());
    const TurboJpegHandle decoder;
    if (!decoder.handle)
        throw EPlatformError(UserTexts::NotEnoughMemory());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(decoder.handle, data, size, &width, &height, &subsampling,
                            &colourSpace) != 0 ||
        width <= 0 || height <= 0)
        throw EPlatformError(UserTexts::PictureDataInvalid());
    // The header's size alone decides: a few hundred bytes may claim a picture of gigabytes.
    if (PictureTooLargeToHold(width, height))
        throw EPlatformError(UserTexts::PictureTooLarge(width, height));
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const bool grey = colourSpace == TJCS_GRAY;
    // Decoded once, whole, so that a page never shows what a damaged file would: any warning
    // of the decoder (corrupt data, a bad Huffman code) refuses the picture.
    const int pixelFormat = cmyk ? TJPF_CMYK : grey ? TJPF_GRAY : TJPF_RGB;
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(size_t(width) * size_t(height) * size_t(tjPixelSize[pixelFormat]));
    } catch (const std::bad_alloc &) {
        throw EPlatformError(UserTexts::PictureTooLarge(width, height));
    }
    if (tjDecompress2(decoder.handle, data, size, pixels.data(), width, 0, height, pixelFormat,
                      0) != 0)
        throw EPlatformError(UserTexts::PictureDataInvalid());

    PdfPicture picture{width, height, {}, std::nullopt};
    // CMYK JPEG files are written with inverted values by the programs that make them.
    picture.image.entries = cmyk   ? "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]"
                            : grey ? "/ColorSpace /DeviceGray"
                                   : "/ColorSpace /DeviceRGB";
    picture.image.entries += " /BitsPerComponent 8 /Filter /DCTDecode";
    picture.image.segments.push_back(bytes);
    const JpegOrientation orientation = JpegOrientationOf(bytes);
    picture.mirrored = orientation.mirrored;
    picture.clockwiseDegrees = orientation.clockwiseDegrees;
    return picture;
}

// picture is ARGB32.
bool HasTransparency(const QImage &picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return true;
        }
    }
    return false;
}

PdfImageStream AlphaStream(const QImage &picture) {
    std::vector<Bytef> alpha;
    alpha.reserve(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            alpha.push_back(Bytef(qAlpha(row[x])));
    }
    uLongf compressedSize = compressBound(uLong(alpha.size()));
    QByteArray compressed(qsizetype(compressedSize), Qt::Uninitialized);
    const int result = compress2(reinterpret_cast<Bytef *>(compressed.data()), &compressedSize,
                                 alpha.data(), uLong(alpha.size()), kDeflateLevel);
    if (result != Z_OK)
        throw EPlatformError(UserTexts::CompressionFailed(result));
    compressed.truncate(qsizetype(compressedSize));
    return {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", {compressed}};
}

PdfPicture LosslessPicture(const QByteArray &bytes) {
    // Most pictures of a run are the program's own PNG files, whose data a page can hold as it is.
    if (std::optional<PdfPicture> passed = PngPassedThrough(bytes))
        return std::move(*passed);
    QImage decoded = DecodePictureBytes(bytes);
    // Transparency is kept apart from the colours, which must not be premultiplied by it.
    if (decoded.hasAlphaChannel())
        decoded = decoded.convertToFormat(QImage::Format_ARGB32);
    const bool transparent = decoded.hasAlphaChannel() && HasTransparency(decoded);
    const XrgbPixels pixels(decoded);
    if (pixels.IsEmpty())
        throw EPlatformError(UserTexts::PictureHasNoPixels());
    PdfPicture picture{pixels.Width(), pixels.Height(), {}, std::nullopt};
    picture.image.entries = PdfPredictedRgbEntries(pixels.Width());
    PngOptions options;
    options.level = kDeflateLevel;
    picture.image.segments = FilteredRgbZlibStream(pixels, options);
    if (transparent)
        picture.alpha = AlphaStream(decoded);
    return picture;
}

} // namespace

PdfPicture PdfPictureFromFile(const QByteArray &bytes) {
    try {
        return IsJpeg(bytes) ? JpegPicture(bytes) : LosslessPicture(bytes);
    } catch (const std::bad_alloc &) {
        throw EPlatformError(UserTexts::NotEnoughMemory());
    }
}
