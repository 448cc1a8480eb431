/*
 * Checks that 8-bit RGB PNG data enters a PDF unchanged, and that files unfit for this are
 * refused. The first test writes encoded pictures to a folder, exports it, and has pdfimages take
 * the pictures out again for a pixel comparison. The second builds small PNG files by hand from
 * chunks, each refused one spoilt in its own way, and asks PngPassedThrough about them. Both
 * compare the PDF's image segments with the IDAT bytes that a separate chunk walk collects from
 * the source.
 */
#include "capture/PngWriter.h"
#include "core/PlatformError.h"
#include "export/PdfPictureFile.h"
#include "export/PicturesToPdf.h"
#include "export/PngPassThrough.h"
#include "support/ToolkitPng.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Screen-like rows: flat runs and noise, so that the encoder uses several row filters.
QImage ScreenPicture(int width, int height, quint32 seed) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(240, 240, 240));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < width / 3)
                picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, int(seed) * 37));
            else if (random.bounded(5) == 0)
                picture.setPixel(x, y, random.generate() | 0xff000000u);
    return picture;
}

// Builds one PNG chunk: big-endian length, type, data, CRC. The length counts the data alone,
// while the CRC covers type and data, so an empty IEND still takes 12 bytes. Because the CRC is
// computed here from whatever is passed in, a case with damaged data keeps a valid chunk around it
// and tests the data check, not the CRC check.
QByteArray Chunk(const QByteArray &type, const QByteArray &data) {
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray typed = type + data;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
        crc.data());
    return length + typed + crc;
}

// Lays out the 13 IHDR bytes: width at 0, height at 4, then depth, colour type, compression,
// filter method and interlace. Bytes 10 and 11 keep the zero they are filled with, the one value
// PNG defines for each. The defaults describe plain 8-bit RGB, so a case names just what it
// changes.
QByteArray Header(int width, int height, char depth = 8, char colourType = 2, char interlace = 0) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = depth;
    header[9] = colourType;
    header[12] = interlace;
    return Chunk("IHDR", header);
}

// Packs raw into one zlib stream, which ends in a four-byte checksum of the unpacked bytes.
QByteArray Deflated(const QByteArray &raw) {
    // compress2 needs room for the worst case and then overwrites size with the length it used,
    // hence the truncate below.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), 6);
    out.truncate(qsizetype(size));
    return out;
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

// The IDAT data of a PNG file, joined.
QByteArray ImageData(const QByteArray &png) {
    QByteArray data;
    // Starts behind the 8-byte signature. The 12 bytes are a chunk's length, type and CRC fields,
    // so an IDAT with 3 bytes of data moves the position on by 15. A tail too short for a chunk
    // ends the walk, and CRCs are not looked at.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

QByteArray Joined(const std::vector<QByteArray> &segments) {
    QByteArray joined;
    for (const QByteArray &segment : segments)
        joined += segment;
    return joined;
}

// The pictures pdfimages takes out of pdf, as RGB, in page order.
std::vector<QImage> ExtractedPictures(const QString &pdf, const QString &prefix) {
    // Waits for the tool to finish. If it cannot run, no files appear, the list comes back empty
    // and the caller's size check fails.
    QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix});
    std::vector<QImage> pictures;
    for (int i = 0;; ++i) {
        // Numbers are padded to three digits, as in prefix-000.png. The first one that does not
        // load marks the end.
        const QImage picture(prefix + QStringLiteral("-%1.png").arg(i, 3, 10, QChar(u'0')));
        if (picture.isNull())
            return pictures;
        // QImage's comparison also looks at the format, so the pictures are brought to the one
        // ScreenPicture uses.
        pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
    }
}

// PNG files of 8-bit RGB, the program's own and other writers', go into the PDF without being
// decoded: the page's image stream is their image data, byte for byte, with the predictor
// parameters that read it, and an independent decoder gets the same pixels back from the PDF.
TEST(PngPassThroughTest, RgbPngDataBecomesThePageImageAndDecodesExactly) {
    QTemporaryDir dir;
    // The exported pictures get a folder of their own; the PDF tool's output goes beside it, where
    // the export does not pick it up.
    const QString folder = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(folder);
    // The first is large enough for the program's writer to cut its data into several chunks.
    const QImage pictures[] = {ScreenPicture(700, 420, 1), ScreenPicture(33, 7, 2)};
    const QByteArray files[] = {EncodePng(pictures[0]), ToolkitPng(pictures[1])};
    // Guards the test itself: with a single IDAT the joining of several segments would go
    // untested.
    EXPECT_GT(files[0].count("IDAT"), 1);
    for (int i = 0; i < 2; ++i) {
        QFile file(folder + QStringLiteral("/%1.png").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(files[i]);
        // Closing flushes the bytes to disk before the export below reads the folder.
        file.close();

        const PdfPicture page = PdfPictureFromFile(files[i]);
        EXPECT_EQ(Joined(page.image.segments), ImageData(files[i])) << i;
        EXPECT_TRUE(page.image.entries.contains(
            "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
            QByteArray::number(pictures[i].width()) + " >>"))
            << page.image.entries.constData();
        EXPECT_FALSE(page.alpha);
    }

    const QString pdf = ExportPicturesToPdf(folder).path;
    const std::vector<QImage> extracted =
        ExtractedPictures(pdf, dir.filePath(QStringLiteral("extracted")));
    // Stops here on a wrong count, since the loop below indexes both entries.
    ASSERT_EQ(extracted.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(extracted[size_t(i)], pictures[i]) << i;
}

// Only data a reader can take as it is passes: any file whose data is not exactly whole 8-bit RGB
// rows behind known filter types, or whose pixels mean more than that, is left to the decoder.
TEST(PngPassThroughTest, OnlyWholeCheckedRgbDataPassesAsItIs) {
    // A row is one filter byte and 5 × 3 colour bytes, 16 in all, so the four rows unpack to
    // exactly 64 bytes.
    constexpr int kWidth = 5, kHeight = 4;
    QByteArray rows;
    for (int y = 0; y < kHeight; ++y) {
        rows += char(y % 5); // every filter type
        for (int x = 0; x < kWidth * 3; ++x)
            rows += char(x * 17 + y * 3);
    }
    const QByteArray data = Deflated(rows);
    const QByteArray end = Chunk("IEND", {});
    const QByteArray header = Header(kWidth, kHeight);
    // The length is given because the text holds a NUL between keyword and value, where a plain C
    // string would end.
    const QByteArray text = Chunk("tEXt", QByteArray("Comment\0x", 9));
    QByteArray badFilter = rows;
    // Offset 32 is the filter byte of the third row; PNG's filter types end at 4.
    badFilter[(kWidth * 3 + 1) * 2] = 5;
    QByteArray badCrcText = text;
    // Flipping one bit of the last byte spoils the CRC and leaves the text itself intact.
    badCrcText[badCrcText.size() - 1] = char(badCrcText.back() ^ 1);
    QByteArray withDictionary = data;
    withDictionary[1] = char(withDictionary[1] | 0x20); // FDICT; the check bits are wrong too
    // Each refused file departs from the accepted ones in one respect, and its name says which.
    // Cutting 5 bytes off the stream removes its four checksum bytes and one more; a row short
    // leaves 48 of the 64 bytes. Splitting the data is fine while the IDAT chunks follow one
    // another, but not with a text chunk between them. The 30000 × 30000 header asks for about 2.7
    // billion bytes of rows, past what a signed 32-bit size can count.
    const struct {
        const char *name;
        QByteArray png;
        bool passes;
    } cases[] = {
        {"plain", kSignature + header + Chunk("IDAT", data) + end, true},
        {"data in three chunks around ancillary ones",
         kSignature + header + text + Chunk("IDAT", data.left(3)) + Chunk("IDAT", data.mid(3, 4)) +
             Chunk("IDAT", data.mid(7)) + text + end,
         true},
        {"suggested palette",
         kSignature + header + Chunk("PLTE", QByteArray(3, '\0')) + Chunk("IDAT", data) + end,
         true},
        {"unknown filter type", kSignature + header + Chunk("IDAT", Deflated(badFilter)) + end,
         false},
        {"a row short",
         kSignature + header + Chunk("IDAT", Deflated(rows.chopped(kWidth * 3 + 1))) + end, false},
        {"a byte more", kSignature + header + Chunk("IDAT", Deflated(rows + 'x')) + end, false},
        {"bytes after the stream", kSignature + header + Chunk("IDAT", data + "xy") + end, false},
        {"stream cut", kSignature + header + Chunk("IDAT", data.chopped(5)) + end, false},
        {"preset dictionary", kSignature + header + Chunk("IDAT", withDictionary) + end, false},
        {"checksum wrong",
         kSignature + header + Chunk("IDAT", data.chopped(1) + char(data.back() ^ 1)) + end, false},
        {"data split by another chunk",
         kSignature + header + Chunk("IDAT", data.left(4)) + text + Chunk("IDAT", data.mid(4)) +
             end,
         false},
        {"colour key",
         kSignature + header + Chunk("tRNS", QByteArray(6, '\0')) + Chunk("IDAT", data) + end,
         false},
        {"unknown critical chunk",
         kSignature + header + Chunk("ZZZZ", "a") + Chunk("IDAT", data) + end, false},
        {"ancillary CRC wrong", kSignature + header + badCrcText + Chunk("IDAT", data) + end,
         false},
        {"IDAT CRC wrong", kSignature + header + Chunk("IDAT", data).chopped(1) + 'x' + end, false},
        {"no IEND", kSignature + header + Chunk("IDAT", data), false},
        {"bytes after IEND", kSignature + header + Chunk("IDAT", data) + end + 'x', false},
        {"interlaced", kSignature + Header(kWidth, kHeight, 8, 2, 1) + Chunk("IDAT", data) + end,
         false},
        {"16 bits", kSignature + Header(kWidth, kHeight, 16) + Chunk("IDAT", data) + end, false},
        {"with alpha", kSignature + Header(kWidth, kHeight, 8, 6) + Chunk("IDAT", data) + end,
         false},
        {"palette", kSignature + Header(kWidth, kHeight, 8, 3) + Chunk("IDAT", data) + end, false},
        {"no width", kSignature + Header(0, kHeight) + Chunk("IDAT", data) + end, false},
        {"too large to hold", kSignature + Header(30000, 30000) + Chunk("IDAT", data) + end, false},
    };
    for (const auto &c : cases) {
        const std::optional<PdfPicture> passed = PngPassedThrough(c.png);
        EXPECT_EQ(passed.has_value(), c.passes) << c.name;
        if (passed) {
            // Acceptance alone is not enough: the segments must join to the file's data with
            // nothing lost at chunk borders or taken from the chunks around it.
            EXPECT_EQ(Joined(passed->image.segments), ImageData(c.png)) << c.name;
            EXPECT_EQ(passed->width, kWidth);
            EXPECT_EQ(passed->height, kHeight);
        }
    }
}

} // namespace
