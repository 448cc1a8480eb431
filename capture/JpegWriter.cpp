/*
 * Compresses a picture to JPEG in memory with TurboJPEG, then writes the finished bytes out.
 * Encoding ends before the first write, so an encoder error leaves the device untouched. The
 * compressor handle and the encoded buffer each have an owner that releases them when an exception
 * is thrown too.
 */
#include "capture/JpegWriter.h"

#include "capture/DeviceWrite.h"
#include "capture/XrgbPixels.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QBuffer>
#include <bit>
#include <memory>
#include <turbojpeg.h>

namespace {

constexpr int kQuality = 100;
// 0xXXRRGGBB words as bytes in memory.
constexpr int kPixelFormat = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;

struct CompressorCloser {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, CompressorCloser>;

struct JpegBufferFree {
    void operator()(unsigned char *buffer) const { tjFree(buffer); }
};
using JpegBuffer = std::unique_ptr<unsigned char, JpegBufferFree>;

// A null handle asks for the library's last global error, needed when no compressor could be
// created.
[[noreturn]] void ThrowEncoderError(void *handle) {
    throw EPlatformError(
        UserTexts::JpegEncoderFailed(QString::fromLocal8Bit(tjGetErrorStr2(handle))));
}

} // namespace

void WriteJpeg(const QImage &picture, QIODevice &out) {
    const XrgbPixels pixels(picture);
    if (pixels.IsEmpty())
        throw EPlatformError(UserTexts::PictureHasNoPixels());
    const Compressor compressor(tjInitCompress());
    if (!compressor)
        ThrowEncoderError(nullptr);
    // Null and 0 make tjCompress2 allocate the output buffer itself, so tjFree must release it.
    unsigned char *encoded = nullptr;
    unsigned long size = 0;
    // Baseline is libjpeg-turbo's default (progressive only on request); its default DCT is the
    // accurate one.
    const int result =
        tjCompress2(compressor.get(), reinterpret_cast<const unsigned char *>(pixels.Row(0)),
                    pixels.Width(), int(pixels.BytesPerLine()), pixels.Height(), kPixelFormat,
                    &encoded, &size, TJSAMP_444, kQuality, 0);
    // Takes ownership before the result is checked, so a buffer left by a failed call is freed as
    // well.
    const JpegBuffer buffer(encoded);
    if (result != 0)
        ThrowEncoderError(compressor.get());
    WriteAll(out, buffer.get(), qint64(size));
}

QByteArray EncodeJpeg(const QImage &picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteJpeg(picture, buffer);
    return bytes;
}
