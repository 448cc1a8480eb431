/*
 * Encodes pictures as PNG, BMP and JPEG and has the results read by pngcheck, PIL and djpeg, or
 * takes the header bytes apart itself. PNG and BMP must give back the exact pixels, JPEG only
 * close ones. Small noise pictures cover the pixel formats and the one-pixel edges, while a
 * generated desktop picture gives the PNG writer enough data to split into stripes. The number of
 * threads must not change a single byte of a PNG. Pictures that cannot be encoded must end in an
 * EPlatformError with a readable reason.
 */
#include "bench/DesktopPicture.h"
#include "capture/BmpWriter.h"
#include "capture/JpegWriter.h"
#include "capture/PngFilter.h"
#include "capture/PngWriter.h"
#include "core/PlatformError.h"
#include "support/IndependentDecoders.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace {

// Random colours; with extremesOnly every channel is 0 or 255. The 4th byte of 32-bit formats
// is random as well: for RGB32 it is padding that screens fill with anything.
QImage Noise(int width, int height, QImage::Format format, bool extremesOnly = false,
             uint32_t seed = 7) {
    // The standard fixes the output of mt19937 for a given seed, so the same call makes the same
    // picture on each run.
    std::mt19937 random(seed);
    QImage words(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(words.scanLine(y));
        // The mask keeps the lowest bit of each byte, and the factor 0xff spreads it without a
        // carry: 0x01000101 becomes 0xff00ffff.
        for (int x = 0; x < width; ++x)
            row[x] = extremesOnly ? (random() & 0x01010101u) * 0xff : random();
    }
    // The QImage built over the bytes of words does not own them, so copy() is needed before words
    // is destroyed. Premultiplied noise may hold a colour above its alpha, such as red 200 with
    // alpha 10.
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        // Same bytes, other meaning: no conversion.
        return QImage(words.constBits(), width, height, words.bytesPerLine(), format).copy();
    }
    return words.convertToFormat(format);
}

struct Fixture {
    const char *name;
    QImage picture;
};

// A row of 7 RGB888 pixels has 21 bytes, which QImage pads to 24, so a writer that forgets the
// padding shows. Pictures one pixel wide or high have no left or upper neighbours to filter
// against. The opaque ARGB32 picture has an alpha channel in which every value is 255.
std::vector<Fixture> SmallFixtures() {
    return {
        {"1x1 RGB32", Noise(1, 1, QImage::Format_RGB32)},
        {"7x5 RGB32", Noise(7, 5, QImage::Format_RGB32)},
        {"1x64 RGB32 of 0 and 255", Noise(1, 64, QImage::Format_RGB32, true)},
        {"64x1 RGB32 of 0 and 255", Noise(64, 1, QImage::Format_RGB32, true)},
        {"7x5 ARGB32", Noise(7, 5, QImage::Format_ARGB32)},
        {"7x5 ARGB32 opaque", Noise(7, 5, QImage::Format_ARGB32)
                                  .convertToFormat(QImage::Format_RGB32)
                                  .convertToFormat(QImage::Format_ARGB32)},
        {"7x5 RGBA64", Noise(7, 5, QImage::Format_RGBA64)},
        {"7x5 ARGB32 premultiplied", Noise(7, 5, QImage::Format_ARGB32_Premultiplied)},
        {"7x5 RGB888", Noise(7, 5, QImage::Format_RGB888)},
        {"7x5 indexed", Noise(7, 5, QImage::Format_Indexed8, true)},
        {"7x5 grey", Noise(7, 5, QImage::Format_Grayscale8)},
        {"7x5 RGB16", Noise(7, 5, QImage::Format_RGB16)},
    };
}

// Built on first use and then shared by the tests, since making a picture of this size for each
// case would be slow.
const QImage &Desktop() {
    static const QImage picture = MakeDesktopPicture(1920, 1080);
    return picture;
}

class ImageWriters : public ::testing::Test {
protected:
    // ASSERT needs a function returning void, hence EXPECT. The file closes on return, so the
    // decoders find all the bytes; storing under the same name again replaces the earlier file.
    QString Store(const QByteArray &bytes, const QString &name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir folder_;
};

// Having an alpha channel is not enough: a picture whose alpha is 255 throughout counts as opaque
// and is expected as RGB.
bool Translucent(const QImage &picture) {
    if (!picture.hasAlphaChannel())
        return false;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return true;
    return false;
}

// One byte per pixel, row by row without padding, to match the alpha that the decoder returns.
QByteArray AlphaBytes(const QImage &picture) {
    QByteArray alpha;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            alpha.append(char(qAlpha(picture.pixel(x, y))));
    return alpha;
}

// A picture with some pixel not fully opaque is stored as RGBA of its unpremultiplied colours;
// every other one as RGB.
PngcheckResult ExpectExactPng(const QString &path, const QImage &picture) {
    const bool translucent = Translucent(picture);
    const QImage stored = translucent ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    const auto check = RunPngcheck(path);
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(translucent
                                          ? QStringLiteral("32-bit RGB+alpha, non-interlaced")
                                          : QStringLiteral("24-bit RGB, non-interlaced")))
        << check.output.toStdString();
    // The smallest valid file has a header, one data chunk and an end chunk.
    EXPECT_GE(check.chunks.size(), 3);
    EXPECT_EQ(check.chunks.front(), "IHDR");
    // Each PNG row starts with its own filter byte, so a row lost or doubled where stripes meet
    // changes this number.
    EXPECT_EQ(check.rowFilters.size(), picture.height());
    EXPECT_EQ(check.chunks.back(), "IEND");
    // PNG requires the data chunks to follow each other without a gap; this also rules out any
    // additional chunk.
    for (qsizetype i = 1; i + 1 < check.chunks.size(); ++i)
        EXPECT_EQ(check.chunks[i], "IDAT");

    const auto decoded = DecodeWithPil(path);
    EXPECT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.format, "PNG");
    EXPECT_EQ(decoded.mode, translucent ? "RGBA" : "RGB");
    EXPECT_EQ(decoded.width, picture.width());
    EXPECT_EQ(decoded.height, picture.height());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of pixels.
    EXPECT_TRUE(decoded.rgb == ExpectedRgb(stored));
    EXPECT_TRUE(decoded.alpha == (translucent ? AlphaBytes(stored) : QByteArray()));
    return check;
}

TEST_F(ImageWriters, PngHoldsExactlyThePixels) {
    for (const auto &fixture : SmallFixtures()) {
        SCOPED_TRACE(fixture.name);
        ExpectExactPng(Store(EncodePng(fixture.picture), "small.png"), fixture.picture);
    }
}

// Stripe boundaries, dictionaries reaching back over several stripes, one-row stripes, one or
// more threads and every deflate level must all give the same pixels.
TEST_F(ImageWriters, PngStripesJoinIntoOneValidStream) {
    // A stored row has 1 + 37 * 3 = 112 bytes, so one of 50 stripes holds about 60 rows or 6720
    // bytes. Deflate looks back up to 32768 bytes, which is how a dictionary comes to span several
    // stripes.
    const QImage narrow = Noise(37, 3000, QImage::Format_RGB32);
    const QImage skinny = Noise(5, 700, QImage::Format_RGB32, true);
    const QImage small = Noise(33, 40, QImage::Format_RGB32);
    // The options are the deflate level, the stripes, the threads and the row filter, in that
    // order; 0 stripes leaves the number to the encoder. The picture is held by reference, so the
    // images have to be declared before the table.
    struct Case {
        const char *name;
        const QImage &picture;
        PngOptions options;
    } cases[] = {
        {"desktop, automatic", Desktop(), {}},
        {"desktop, one stripe", Desktop(), {2, 1, 1}},
        {"desktop, Paeth only", Desktop(), {2, 0, 0, PngRowFilter::Paeth}},
        {"desktop, 16 stripes on one thread", Desktop(), {2, 16, 1}},
        {"narrow, 50 stripes", narrow, {2, 50, 2}},
        {"skinny, one row per stripe", skinny, {2, 700, 2}},
        {"small, level 0", small, {0, 4, 2}},
        {"small, level 1", small, {1, 4, 2}},
        {"small, level 6", small, {6, 4, 2}},
        {"small, level 9", small, {9, 4, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectExactPng(Store(EncodePng(c.picture, c.options), "striped.png"), c.picture);
    }
}

TEST_F(ImageWriters, RowFiltersAsChosen) {
    const auto adaptive = ExpectExactPng(Store(EncodePng(Desktop()), "adaptive.png"), Desktop());
    // PNG numbers its filters 0 None, 1 Sub, 2 Up, 3 Average and 4 Paeth. The exact set also
    // demands that None and Average are not used for this picture.
    const std::set<int> used(adaptive.rowFilters.begin(), adaptive.rowFilters.end());
    EXPECT_EQ(used, (std::set<int>{1, 2, 4})); // Sub, Up and Paeth all win somewhere

    const PngOptions paethOnly{2, 0, 0, PngRowFilter::Paeth};
    const auto paeth =
        ExpectExactPng(Store(EncodePng(Desktop(), paethOnly), "paeth.png"), Desktop());
    // The choice must hold for the first row too, although no row lies above it.
    EXPECT_EQ(QSet<int>(paeth.rowFilters.begin(), paeth.rowFilters.end()), QSet<int>{4});
}

// The stripes follow the data alone: the same picture makes the same file on one core as on many.
TEST_F(ImageWriters, PngBytesDoNotDependOnTheThreadCount) {
    // One filter byte and three colour bytes per pixel make 5761 bytes a row.
    constexpr size_t kDesktopRow = 1 + 1920 * 3;
    struct Case {
        const char *what;
        int rows;
        int stripes; // asked for, 0: automatic
        int atLeast, atMost;
    };
    // 1080 rows come to about 6.2 million bytes and need at least 8 stripes, while 20 rows, about
    // 115 thousand bytes, stay in one. Asking for 7 stripes of 3 rows may give no more than 3.
    const Case cases[] = {
        {"a desktop is split", 1080, 0, 8, 1080},     {"one row cannot be split", 1, 0, 1, 1},
        {"a few rows stay whole", 20, 0, 1, 1},       {"stripes asked for are kept", 1080, 7, 7, 7},
        {"never more stripes than rows", 3, 7, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int count = StripeCount(c.rows, kDesktopRow, {2, c.stripes, 1});
        EXPECT_GE(count, c.atLeast);
        EXPECT_LE(count, c.atMost);
        // A stripe count that followed the threads would move the stripe boundaries, and with them
        // the compressed bytes.
        for (const int threads : {0, 2, 3, 8, 64})
            EXPECT_EQ(StripeCount(c.rows, kDesktopRow, {2, c.stripes, threads}), count) << threads;
    }
    const QByteArray oneThread = EncodePng(Desktop(), {2, 0, 1});
    for (const int threads : {0, 2, 4}) {
        // The other options keep their defaults, so equal bytes also tie those defaults to the
        // level 2 and automatic stripes of the reference.
        PngOptions options;
        options.threads = threads;
        EXPECT_TRUE(EncodePng(Desktop(), options) == oneThread) << threads << " threads";
    }
}

// The filter against the textbook Paeth predictor for every (left, up, upper left) triple: in
// each pair of pixels the first sets left and upper left for the second, which sets up.
TEST(PaethFilter, MatchesTheDefinitionForEveryNeighbourhood) {
    // 65536 pairs cover each left and upper value once, and the outer loop adds the 256 upper left
    // values: 16777216 triples in all. A pair is two pixels of three bytes.
    constexpr size_t kPairs = 256 * 256;
    std::vector<uint8_t> raw(kPairs * 6), prior(kPairs * 6), out(kPairs * 6);
    for (int upperLeft = 0; upperLeft < 256; ++upperLeft) {
        for (size_t j = 0; j < kPairs; ++j) {
            for (size_t channel = 0; channel < 3; ++channel) {
                const size_t first = j * 6 + channel, second = first + 3;
                // The high byte of j becomes the left value and the low byte the upper one: j =
                // 0x1234 gives left 0x12 and up 0x34.
                raw[first] = uint8_t(j >> 8);      // left of the second pixel
                prior[first] = uint8_t(upperLeft); // its upper left
                prior[second] = uint8_t(j);        // above it
                raw[second] = uint8_t(j * 7 + channel);
            }
        }
        PaethFilterRow(raw.data(), prior.data(), out.data(), raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            // The first three bytes have no pixel to their left, so left and upper left count as 0
            // there. The first pixel of each later pair is checked as well, with the pair before
            // it as its neighbour.
            const int a = i >= 3 ? raw[i - 3] : 0, b = prior[i], c = i >= 3 ? prior[i - 3] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // The neighbour closest to a + b - c wins, and a tie goes to left, then up. With a =
            // 10, b = 20 and c = 15, p is 15 and the distances are 5, 5 and 0, so the predictor is
            // c.
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            // The difference is kept modulo 256: a raw 5 with predictor 10 is stored as 251.
            // ASSERT stops at the first mismatch instead of reporting millions.
            ASSERT_EQ(out[i], uint8_t(raw[i] - predictor)) << "byte " << i;
        }
    }
}

TEST_F(ImageWriters, BmpHoldsExactlyThePixels) {
    auto fixtures = SmallFixtures();
    fixtures.push_back({"desktop", Desktop()});
    for (const auto &fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const auto decoded = DecodeWithPil(Store(EncodeBmp(fixture.picture), "picture.bmp"));
        ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.format, "BMP");
        EXPECT_EQ(decoded.width, fixture.picture.width());
        EXPECT_EQ(decoded.height, fixture.picture.height());
        // Only colours are compared, so for pictures with transparency this says nothing about the
        // stored fourth byte.
        EXPECT_TRUE(decoded.rgb == ExpectedRgb(fixture.picture));
    }
}

// Starts at the highest byte and shifts the rest in, so C2 00 00 00 gives 194. Without the cast to
// uchar a byte such as C2 could be negative and spoil the upper bits.
uint32_t LittleEndian(const QByteArray &bytes, int offset, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uchar(bytes[offset + i]);
    return value;
}

TEST_F(ImageWriters, BmpHeadersAndBottomUpRows) {
    const QImage picture = Noise(7, 5, QImage::Format_RGB32);
    const QByteArray bmp = EncodeBmp(picture);
    // The two headers take 14 + 40 bytes. At four bytes a pixel, rows are multiples of four
    // already and need no padding.
    ASSERT_EQ(bmp.size(), 54 + 7 * 5 * 4);
    // Offsets 38 and 42, the resolution, are left out of the table. A positive height is what
    // marks the rows as stored bottom-up.
    struct Field {
        const char *name;
        int offset, size;
        uint32_t value;
    } fields[] = {
        {"signature", 0, 2, 'B' | 'M' << 8},
        {"file size", 2, 4, 54 + 140},
        {"reserved", 6, 4, 0},
        {"pixel offset", 10, 4, 54},
        {"info header size", 14, 4, 40},
        {"width", 18, 4, 7},
        {"height (bottom-up)", 22, 4, 5},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 32},
        {"compression BI_RGB", 30, 4, 0},
        {"image size", 34, 4, 140},
        {"colours used", 46, 4, 0},
        {"important colours", 50, 4, 0},
    };
    for (const auto &field : fields)
        EXPECT_EQ(LittleEndian(bmp, field.offset, field.size), field.value) << field.name;
    // The first stored row is the picture's bottom row, each pixel B, G, R, then the 4th byte.
    const QRgb bottomLeft = picture.pixel(0, 4), topRight = picture.pixel(6, 0);
    EXPECT_EQ(uchar(bmp[54]), qBlue(bottomLeft));
    EXPECT_EQ(uchar(bmp[55]), qGreen(bottomLeft));
    EXPECT_EQ(uchar(bmp[56]), qRed(bottomLeft));
    // The last four bytes are the top right pixel. The final one is not checked, because in RGB32
    // it is padding with random content.
    EXPECT_EQ(uchar(bmp[bmp.size() - 4]), qBlue(topRight));
    EXPECT_EQ(uchar(bmp[bmp.size() - 2]), qRed(topRight));
}

struct JpegLayout {
    bool baseline = false;
    bool progressive = false;
    int components = 0;
    std::vector<int> sampling; // H << 4 | V per component
    bool quantisationAllOnes = true;
    bool complete = false; // reached the scan
};

// Walks the marker segments before the first scan.
JpegLayout ReadJpegLayout(const QByteArray &jpeg) {
    JpegLayout layout;
    // Reading past the end gives -1, which is never 0xff, so a truncated file ends the walk with
    // complete still false.
    auto byte = [&](qsizetype i) { return i < jpeg.size() ? int(uchar(jpeg[i])) : -1; };
    if (byte(0) != 0xff || byte(1) != 0xd8)
        return layout;
    for (qsizetype at = 2; byte(at) == 0xff;) {
        const int marker = byte(at + 1);
        // The length counts its own two bytes but not the marker. An 8-bit table segment has
        // length 2 + 1 + 64 = 67, so the next marker lies 69 bytes on.
        const int length = byte(at + 2) << 8 | byte(at + 3);
        const qsizetype body = at + 4;
        // Compressed data follows the scan header and does not consist of such segments, so the
        // walk must stop here.
        if (marker == 0xda) {
            layout.complete = true;
            break;
        }
        // 0xc0 starts a baseline frame and 0xc2 a progressive one. The body holds precision,
        // height and width in five bytes, then the component count, then three bytes per component
        // with the sampling in the middle one.
        if (marker == 0xc0 || marker == 0xc2) {
            (marker == 0xc0 ? layout.baseline : layout.progressive) = true;
            layout.components = byte(body + 5);
            for (int c = 0; c < layout.components; ++c)
                layout.sampling.push_back(byte(body + 6 + 3 * c + 1));
        }
        if (marker == 0xdb) { // tables: precision/id byte, then 64 entries of 1 or 2 bytes
            for (qsizetype t = body; t < at + 2 + length;) {
                // The upper half of the byte is the precision: 0 for entries of one byte,
                // otherwise two.
                const int entryBytes = (byte(t) >> 4) ? 2 : 1;
                for (int k = 0; k < 64; ++k) {
                    const int value = entryBytes == 2
                                          ? byte(t + 1 + 2 * k) << 8 | byte(t + 2 + 2 * k)
                                          : byte(t + 1 + k);
                    // Starts as true, and one entry other than 1 clears it for good.
                    layout.quantisationAllOnes &= value == 1;
                }
                t += 1 + 64 * entryBytes;
            }
        }
        at += 2 + length;
    }
    return layout;
}

TEST_F(ImageWriters, JpegIsBaselineFullColourQualityHundred) {
    for (const auto &fixture : SmallFixtures()) {
        SCOPED_TRACE(fixture.name);
        const auto layout = ReadJpegLayout(EncodeJpeg(fixture.picture));
        EXPECT_TRUE(layout.complete);
        EXPECT_TRUE(layout.baseline);
        EXPECT_FALSE(layout.progressive);
        // Grey and indexed pictures must be written with three components as well.
        EXPECT_EQ(layout.components, 3);
        // 0x11 means one sample each way for each component, so colour keeps its full resolution.
        // Halved colour would show 0x22 for the first component.
        EXPECT_EQ(layout.sampling, std::vector<int>(3, 0x11)); // 4:4:4
        EXPECT_TRUE(layout.quantisationAllOnes);
    }
}

TEST_F(ImageWriters, JpegDecodesCloseToThePixels) {
    auto fixtures = SmallFixtures();
    fixtures.push_back({"desktop", Desktop()});
    for (const auto &fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const QString path = Store(EncodeJpeg(fixture.picture), "picture.jpg");
        // Two decoders have to agree, so a file that only one of them can read fails.
        for (const auto &decoded : {DecodeWithDjpeg(path), DecodeWithPil(path)}) {
            ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
            EXPECT_EQ(decoded.width, fixture.picture.width());
            EXPECT_EQ(decoded.height, fixture.picture.height());
            const auto difference = CompareBytes(decoded.rgb, ExpectedRgb(fixture.picture));
            // Even with quantisation steps of 1, rounding in the colour conversion and the
            // transform shifts values a little: up to 8 in a single byte, and 1 on average, is
            // accepted.
            EXPECT_LE(difference.largest, 8);
            EXPECT_LE(difference.mean, 1.0);
        }
    }
}

TEST(ImageWritersErrors, EmptyOrUnencodablePicturesThrow) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    // The reason reaches the user's error box after the file's name: it is Japanese.
    const auto reason = [](auto write) {
        try {
            write();
        } catch (const EPlatformError &error) {
            return error.Message();
        }
        return QStringLiteral("(written)");
    };
    const QString noPixels = QStringLiteral("画像に画素がありません。");
    // A picture with no width is as empty as a null one, even when a height is given.
    for (const QImage &empty : {QImage(), QImage(0, 5, QImage::Format_RGB32)}) {
        EXPECT_EQ(reason([&] { WritePng(empty, buffer); }), noPixels);
        EXPECT_EQ(reason([&] { WriteBmp(empty, buffer); }), noPixels);
        EXPECT_EQ(reason([&] { WriteJpeg(empty, buffer); }), noPixels);
    }
    // Only the beginning is fixed, as details follow in the parenthesis. The width of 70000
    // exceeds the 65535 that a JPEG header can express.
    EXPECT_TRUE(reason([&] {
                    WriteJpeg(QImage(70000, 1, QImage::Format_RGB32), buffer);
                }).startsWith(QStringLiteral("JPEG に変換できません (")));
}

} // namespace
