#pragma once

// libpng's encoder, as a yardstick for the program's PNG writer: the same input (32-bit
// 0xffRRGGBB pixels as the grabber delivers them), the same output (8-bit RGB, not interlaced),
// into memory.
#include <QByteArray>
#include <QImage>
#include <csetjmp>
#include <png.h>

// zlib level 0-9 and the row filters libpng chooses among (PNG_FILTER_* flags), with libpng's
// own heuristic and its default zlib strategy for filtered rows.
struct LibpngSettings {
    int level = 6;
    int filters = PNG_ALL_FILTERS;
};

namespace libpng_detail {

// Owns libpng's write and info structures.
class Writer {
public:
    Writer() : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    ~Writer() { png_destroy_write_struct(&png_, &info_); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // libpng reports errors by longjmp: nothing with a destructor lives between the setjmp and
    // libpng's calls, so the jump skips none.
    bool Write(const QImage &picture, LibpngSettings settings, QByteArray *out) {
        if (!png_ || !info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_write_fn(png_, out, Append, Flush);
        png_set_IHDR(png_, info_, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png_, settings.level);
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, settings.filters);
        png_write_info(png_, info_);
        // Little-endian 0xffRRGGBB lies in memory as B, G, R, 0xff: swap to RGB, drop the fourth.
        png_set_bgr(png_);
        png_set_filler(png_, 0, PNG_FILLER_AFTER);
        for (int y = 0; y < picture.height(); ++y)
            png_write_row(png_, picture.constScanLine(y));
        png_write_end(png_, nullptr);
        return true;
    }

private:
    static void Append(png_structp png, png_bytep data, size_t length) {
        static_cast<QByteArray *>(png_get_io_ptr(png))
            ->append(reinterpret_cast<const char *>(data), qsizetype(length));
    }

    // Without a function of its own libpng would flush the output as a FILE.
    static void Flush(png_structp) {}

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

} // namespace libpng_detail

// The PNG file of picture (QImage::Format_RGB32) as libpng writes it; empty on failure.
inline QByteArray EncodeWithLibpng(const QImage &picture, LibpngSettings settings) {
    QByteArray out;
    libpng_detail::Writer writer;
    if (!writer.Write(picture, settings, &out))
        return {};
    return out;
}
