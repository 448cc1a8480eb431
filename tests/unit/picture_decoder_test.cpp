/*
 * Feeds DecodePicture with encoded pictures and checks that it returns the expected pixels or
 * throws EPlatformError with a message fit for the user. The inputs are BMP and PNG bytes put
 * together field by field, toolkit PNGs, and fixtures from disk, some of them then cut short or
 * given a false size. Picture() at its default size is both the source of many inputs and the
 * image expected back, so the row arithmetic further down depends on that size. ReasonFor turns
 * either outcome into one string, which lets a table hold successes and refusals side by side.
 */
#include "core/PlatformError.h"
#include "platform/qt/PictureDecoder.h"
#include "support/QtPrinters.h"
#include "support/ToolkitPng.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <cstdint>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// At the default size no channel passes 255: the largest values are 12 * 19 = 228, 8 * 27 = 216
// and 15 * 11 = 165. Neighbouring pixels differ, so swapped channels, flipped rows or a shifted
// row show up in a comparison.
QImage Picture(int width = 13, int height = 9) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 19, y * 27, (x ^ y) * 11));
    return picture;
}

// The width of the field is the size of T, so callers building a header name T explicitly; a
// deduced int would write four bytes where the format wants two.
template <class T> QByteArray LittleEndian(T value) {
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray BigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A BMP file with a 40-byte info header; a negative height stores the rows top down.
QByteArray Bmp(qint32 width, qint32 height, quint16 bits, quint32 compression,
               const QByteArray &palette, const QByteArray &pixels) {
    // Pixels start after the 14-byte file header, the 40-byte info header and the palette: 54 with
    // no palette, 86 with eight entries of four bytes.
    const quint32 pixelsAt = 14 + 40 + quint32(palette.size());
    // Both size fields are computed from the pixels passed in, so a picture built from too few
    // rows has a header that agrees with its length. Cutting the finished bytes instead leaves the
    // header claiming more than is there.
    return "BM" + LittleEndian<quint32>(pixelsAt + pixels.size()) + LittleEndian<quint32>(0) +
           LittleEndian<quint32>(pixelsAt) + LittleEndian<quint32>(40) +
           LittleEndian<qint32>(width) + LittleEndian<qint32>(height) + LittleEndian<quint16>(1) +
           LittleEndian<quint16>(bits) + LittleEndian<quint32>(compression) +
           LittleEndian<quint32>(pixels.size()) + LittleEndian<quint32>(2835) +
           LittleEndian<quint32>(2835) + LittleEndian<quint32>(palette.size() / 4) +
           LittleEndian<quint32>(0) + palette + pixels;
}

// Uncompressed rows of 3 or 4 bytes per pixel (B, G, R[, X]), each padded to 4 bytes.
QByteArray UncompressedBmp(const QImage &picture, int bytesPerPixel, bool topDown) {
    QByteArray pixels;
    for (int i = 0; i < picture.height(); ++i) {
        // Bottom-up files begin with the last row: for height 9, i = 0 takes y = 8.
        const int y = topDown ? i : picture.height() - 1 - i;
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            row += char(qBlue(colour));
            row += char(qGreen(colour));
            row += char(qRed(colour));
            if (bytesPerPixel == 4)
                row += '\0';
        }
        // The outer remainder turns a padding of 4 into 0. Thirteen pixels of 3 bytes make 39, so
        // one byte is added; at 4 bytes they make 52 and none is.
        pixels += row + QByteArray((4 - row.size() % 4) % 4, '\0');
    }
    return Bmp(picture.width(), topDown ? -picture.height() : picture.height(),
               quint16(bytesPerPixel * 8), 0, {}, pixels);
}

QByteArray PngChunk(const QByteArray &kind, const QByteArray &body) {
    // The checksum covers the chunk's kind and body but not its length, so the two are joined
    // before it is taken.
    const QByteArray checked = kind + body;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef *>(checked.constData()), uInt(checked.size()));
    return BigEndian32(quint32(body.size())) + checked + BigEndian32(quint32(crc));
}

// A well-formed header for a picture of the given size, and a few pixels only.
QByteArray PngClaiming(quint32 width, quint32 height) {
    // The length is given explicitly because the literal holds zero bytes, at which it would
    // otherwise end. The bytes mean 8 bits per channel and RGB, with the remaining settings zero.
    const QByteArray header =
        BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    // One filter byte and 64 grey pixels, 193 bytes in all, however large the size claimed. The
    // chunks and checksums are valid, so only the claimed size or the shortage of data can be the
    // ground for refusal.
    const QByteArray row = '\0' + QByteArray(3 * 64, '\x80');
    QByteArray compressed(int(compressBound(uLong(row.size()))), '\0');
    uLongf length = uLongf(compressed.size());
    // On entry length is the room available, on return the bytes used; the buffer is then trimmed
    // so that no spare zeros end up in the chunk.
    compress(reinterpret_cast<Bytef *>(compressed.data()), &length,
             reinterpret_cast<const Bytef *>(row.constData()), uLong(row.size()));
    compressed.resize(qsizetype(length));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", compressed) + PngChunk("IEND", {});
}

struct PictureCase {
    const char *name;
    QByteArray bytes;
};
// Found by GoogleTest through argument lookup; without it a failing case would be printed as a
// dump of the whole struct.
void PrintTo(const PictureCase &c, std::ostream *out) {
    *out << c.name;
}

class ReadablePictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ReadablePictureTest, DecodesToThePicture) {
    // The type given names no real format, so a case passes only if the bytes themselves tell the
    // format. Converting to RGB32 keeps a different pixel layout from counting as a difference.
    EXPECT_EQ(DecodePicture(GetParam().bytes, "image/x").convertToFormat(QImage::Format_RGB32),
              Picture());
}

// The case names become test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadablePictureTest,
    ::testing::Values(PictureCase{"png", ToolkitPng(Picture())},
                      PictureCase{"bmp_24_bits", UncompressedBmp(Picture(), 3, false)},
                      PictureCase{"bmp_32_bits_top_down", UncompressedBmp(Picture(), 4, true)},
                      PictureCase{"bmp_with_bytes_after_the_rows",
                                  UncompressedBmp(Picture(), 3, false) + "tail"}),
    [](const auto &test) { return std::string(test.param.name); });

class UnreadablePictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(UnreadablePictureTest, RaisesAnErrorNamingTheType) {
    try {
        DecodePicture(GetParam().bytes, "image/test");
        // Returns from the test at once, so a picture that decodes cannot pass by skipping the
        // checks in the handler.
        FAIL() << "no error";
    } catch (const EPlatformError &error) {
        // The head contains the type, which has Latin letters of its own, so the letter check
        // below looks only at what follows it.
        const QString head = QStringLiteral("クリップボードの画像を読み込めません (image/test): ");
        EXPECT_TRUE(error.Message().startsWith(head)) << error.Message().toStdString();
        // The decoder's own English error strings never reach the user.
        EXPECT_FALSE(error.Message().mid(head.size()).contains(QRegularExpression("[A-Za-z]")))
            << error.Message().toStdString();
    }
}

const QByteArray kBmp = UncompressedBmp(Picture(), 3, false);
const QByteArray kTopDownBmp = UncompressedBmp(Picture(), 4, true);
const QByteArray kPng = ToolkitPng(Picture());
// Bytes in one padded row of kBmp: (39 + 3) / 4 * 4 = 40. It has to follow the default width of
// Picture().
const qsizetype kBmpRow = (13 * 3 + 3) / 4 * 4;

// Cutting 3 * 40 bytes leaves six whole rows of nine, while cutting 5 ends inside the last stored
// row. The top-down file loses just the unused fourth byte of its final pixel and must still be
// refused. Thirty bytes end within the info header, which runs from 14 to 54.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadablePictureTest,
    ::testing::Values(PictureCase{"garbage_after_png_signature",
                                  QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(400, '\x5a')},
                      PictureCase{"png_cut_in_half", kPng.left(kPng.size() / 2)},
                      PictureCase{"png_claiming_100000_squared", PngClaiming(100000, 100000)},
                      PictureCase{"bmp_cut_between_rows", kBmp.chopped(3 * kBmpRow)},
                      PictureCase{"bmp_cut_inside_a_row", kBmp.chopped(5)},
                      PictureCase{"top_down_bmp_cut", kTopDownBmp.chopped(1)},
                      PictureCase{"bmp_cut_in_its_header", kBmp.left(30)}),
    [](const auto &test) { return std::string(test.param.name); });

// Gives empty bytes when the file cannot be opened; the caller has to check for that, or a missing
// fixture would look like a decoding failure.
QByteArray Fixture(const char *name) {
    QFile file(QStringLiteral(TEST_FIXTURES "/whole/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReasonFor(const QByteArray &bytes) {
    try {
        DecodePicture(bytes, "image/test");
    } catch (const EPlatformError &error) {
        // Keeps what follows the first "): ", so the head naming the type is dropped and only the
        // reason is compared.
        return error.Message().section(QStringLiteral("): "), 1);
    }
    return QStringLiteral("(read)");
}

// JPEG and GIF decoders make up what never came (grey or black rows) and report success; every
// format cut short is refused alike. Files that are whole, with restart markers, progressive
// scans or without the GIF trailer, are read.
TEST(PictureDecoderTest, PicturesCutShortAreRefusedAlikeAndWholeOnesAreRead) {
    const QString cut = QStringLiteral("画像のデータが途中で終わっています。");
    const QByteArray gif = Fixture("picture.gif"), progressive = Fixture("progressive.jpg"),
                     restarts = Fixture("restarts.jpg"), tiff = Fixture("picture.tif");
    ASSERT_FALSE(gif.isEmpty() || progressive.isEmpty() || restarts.isEmpty() || tiff.isEmpty());
    // The small cuts follow the formats: a GIF ends in a one-byte trailer after the zero byte
    // closing its data, a JPEG in a two-byte marker, and a PNG in a 12-byte chunk of length, kind
    // and checksum with no body.
    const struct {
        const char *name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"gif whole", gif, "(read)"},
        {"gif without its trailer", gif.chopped(1), "(read)"},
        {"gif without the end of its data", gif.chopped(2), cut},
        {"gif cut in half", gif.left(gif.size() / 2), cut},
        {"gif cut in its colour table", gif.left(40), cut},
        {"progressive jpeg whole", progressive, "(read)"},
        {"progressive jpeg with bytes after its end", progressive + "tail", "(read)"},
        {"progressive jpeg without its end marker", progressive.chopped(2), cut},
        {"progressive jpeg cut in half", progressive.left(progressive.size() / 2), cut},
        {"jpeg with restart markers whole", restarts, "(read)"},
        {"jpeg with restart markers cut in half", restarts.left(restarts.size() / 2), cut},
        {"jpeg cut in its header", restarts.left(100), cut},
        {"png without its end chunk", kPng.chopped(12), cut},
        {"bmp cut between rows", kBmp.chopped(3 * kBmpRow), cut},
        {"tiff whole", tiff, "(read)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReasonFor(c.bytes), c.reason) << c.name;
    // The TIFF decoder notices a cut itself.
    for (const qsizetype length : {tiff.size() / 2, tiff.size() - 1})
        EXPECT_NE(ReasonFor(tiff.left(length)), "(read)") << "tiff cut to " << length;
}

TEST(PictureDecoderTest, PictureTooLargeToHoldIsRefusedWithItsSize) {
    // Width and height differ so that a message giving them in the wrong order fails.
    EXPECT_EQ(ReasonFor(PngClaiming(100000, 30000)),
              QStringLiteral("画像が大きすぎます (100000 × 30000 ピクセル)。"));
}

// Run-length coded rows have no fixed size: a picture cut short keeps what arrived, and the rows
// that never came are blank rather than the pixels of some earlier picture.
TEST(PictureDecoderTest, RowsThatNeverArriveAreBlankNotStaleMemory) {
    constexpr int kWidth = 240, kHeight = 2000;
    // Eight entries, stored as B, G, R, 0: index 0 is white, 1 is blue, 2 to 6 are black and 7 is
    // red. Blank rows, arrived rows and leftover memory thus each have their own colour.
    const QByteArray palette = LittleEndian<quint32>(0xffffff) + LittleEndian<quint32>(0x0000ff) +
                               QByteArray(4 * 5, '\0') + LittleEndian<quint32>(0xff0000);
    QByteArray rows;
    for (int y = 0; y < kHeight / 2; ++y)
        rows += QByteArray("\xf0\x01\x00\x00", 4); // 240 pixels of colour 1, end of line
    const QByteArray cut = Bmp(kWidth, kHeight, 8, 1 /* RLE8 */, palette, rows);
    // Whether a freed block is handed out again is up to the allocator, so several rounds give
    // stale memory more chances to appear.
    for (int round = 0; round < 3; ++round) {
        {
            // Another picture of the same size was just freed: its memory is there for the taking.
            QImage earlier(kWidth, kHeight, QImage::Format_Indexed8);
            // Index 7 is red in the palette above, so a row left unwritten in this memory would
            // not pass for white.
            earlier.fill(7);
        }
        const QImage picture = DecodePicture(cut, "image/bmp");
        ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(picture.pixel(5, kHeight - 1), qRgb(0, 0, 255)); // arrived (bottom up)
        // The 1000 coded rows fill the picture from the bottom, y = 1999 up to 1000, which leaves
        // y = 0 to 999 without data. Every 17th column is enough to sample a row.
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth; x += 17)
                ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255))
                    << "round " << round << " y " << y;
    }
}

} // namespace

// Every input kept in tests/fixtures/pictures (seeds, and what scripts/fuzz found): the first
// byte picks the type offered, the rest are the bytes. Each gives a picture or the error, never
// a crash or a picture without pixels.
TEST(PictureDecoderTest, KeptFuzzInputsDecodeOrRaise) {
    static const char *const kTypes[] = {"image/png", "image/bmp", "image/jpeg", "image/gif"};
    const QDir folder(QStringLiteral(TEST_FIXTURES "/pictures"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    int decoded = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        ASSERT_FALSE(input.isEmpty());
        // The cast matters where char is signed: byte 0xff would give index -1, but as 255 it
        // gives 3, a GIF. The order of kTypes is part of the fixture format, so changing it
        // changes what the kept inputs test.
        const QString type = QLatin1String(kTypes[std::uint8_t(input[0]) % 4]);
        try {
            const QImage picture = DecodePicture(input.mid(1), type);
            EXPECT_FALSE(picture.isNull());
            ++decoded;
        } catch (const EPlatformError &) {
        }
    }
    // Without this lower bound a decoder that refused every input would pass.
    EXPECT_GE(decoded, 4); // the four whole seeds
}

// The largest picture a screen of today gives, 16384 x 16384, is read whole (1 GiB of pixels);
// the allocation limit only turns away what no screen makes.
TEST(PictureDecoderTest, SixteenThousandSquareIsReadWhole) {
    constexpr int kSide = 16384;
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        // The value is swapped so that its bytes in memory are already in file order and can be
        // appended as they lie.
        const quint32 length = qToBigEndian(quint32(data.size()));
        out.append(reinterpret_cast<const char *>(&length), 4);
        const QByteArray body = QByteArray(type) + data;
        out.append(body);
        const quint32 crc = qToBigEndian(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), body.size())));
        out.append(reinterpret_cast<const char *>(&crc), 4);
        return out;
    };
    QByteArray header(13, '\0');
    qToBigEndian(quint32(kSide), header.data());
    qToBigEndian(quint32(kSide), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    // Rows of filter byte 0 and black pixels, deflated as a stream.
    QByteArray compressed(1 << 20, '\0');
    z_stream stream{};
    // Level 1 is the fastest compression; about 805 million bytes pass through it, and equal rows
    // shrink well even so.
    ASSERT_EQ(deflateInit(&stream, 1), Z_OK);
    const QByteArray row(1 + 3 * kSide, '\0');
    QByteArray idat;
    // The same row is fed again for each line, so the uncompressed picture is never held here as a
    // whole.
    for (int y = 0; y < kSide; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        // Only the last row finishes the stream; finishing earlier would end the data before the
        // remaining rows.
        const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means more may be waiting, so deflate is called again until it
        // leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
            stream.avail_out = uInt(compressed.size());
            deflate(&stream, flush);
            idat.append(compressed.constData(), compressed.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
    deflateEnd(&stream);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                           chunk("IDAT", idat) + chunk("IEND", QByteArray());
    const QImage picture = DecodePicture(png, QStringLiteral("image/png"));
    EXPECT_EQ(picture.size(), QSize(kSide, kSide));
    // The bottom right pixel comes last in the data.
    EXPECT_EQ(picture.pixel(kSide - 1, kSide - 1), qRgb(0, 0, 0));
}
