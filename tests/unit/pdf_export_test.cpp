#include "capture/RunRecord.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "export/JpegOrientation.h"
#include "export/PdfExportAction.h"
#include "export/PdfWriter.h"
#include "export/PicturesToPdf.h"
#include "fakes/FakeServices.h"
#include "support/FolderHelpers.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QImage Picture(int width, int height, int seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 11 + seed, y * 17, (x ^ y) * 5 + seed));
    return picture;
}

// A folder of count PNG pictures named by capture time.
QString MakeRun(const QTemporaryDir &dir, int count) {
    const QString folder = dir.filePath(QStringLiteral("20261216_1015"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        Picture(20 + i, 10 + i, i)
            .save(folder + QStringLiteral("/20261216_1015%1_000.png").arg(i, 2, 10, QChar(u'0')));
    return folder;
}

// The page as poppler draws it at four times its size, where each pixel is repeated unchanged.
QImage RenderedPage(const QString &pdf, int page, const QString &prefix) {
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("288"), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                       QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TEST(NaturalNameOrder, DigitRunsCountByValue) {
    struct Case {
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"20261216_101500_000_2.png", "20261216_101500_000_10.png"},
        {"20261216_101500_000.png", "20261216_101500_000_1.png"},
        {"20261216_101500_999.png", "20261216_101501_000.png"},
        {"a9b", "a10b"},
        {"abc", "abd"},
        {"ab", "ab1"},
        {"007", "7"}, // equal by value: still one fixed order
    };
    for (const Case &c : cases) {
        const QString before = QString::fromUtf8(c.before), after = QString::fromUtf8(c.after);
        EXPECT_TRUE(NaturalNameLess(before, after)) << c.before << " < " << c.after;
        EXPECT_FALSE(NaturalNameLess(after, before)) << c.after << " < " << c.before;
    }
}

TEST(PdfTextStringTest, AsciiLiteralOtherwiseUtf16) {
    struct Case {
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {QStringLiteral("run (1) \\ a"), "(run \\(1\\) \\\\ a)"},
        {QStringLiteral("講義"), "<feff8b1b7fa9>"},
        {QString(QChar(0xdc80)) + u'a', "<fefffffd0061>"}, // a byte that was no UTF-8
        {QString::fromUcs4(U"\U0001F600"), "<feffd83dde00>"},
        {QStringLiteral("tab\there"), "<feff00740061006200090068006500720065>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PdfTextString(c.text), c.encoded) << c.text.toStdString();
}

TEST(PicturesToPdf, CancelLeavesNothingAndProgressCountsPages) {
    QTemporaryDir dir;
    const QString folder = MakeRun(dir, 4);
    std::vector<int> told;
    EXPECT_THROW(ExportPicturesToPdf(folder, {},
                                     [&](int done, int total) {
                                         EXPECT_EQ(total, 4);
                                         told.push_back(done);
                                         return done < 2;
                                     }),
                 PdfExportCancelled);
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("20261216_1015")});

    told.clear();
    const PdfExportResult result = ExportPicturesToPdf(folder, {}, [&](int done, int) {
        told.push_back(done);
        return true;
    });
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(result.pages, 4);
    EXPECT_EQ(result.path, dir.filePath(QStringLiteral("20261216_1015.pdf")));
}

// The width of each page, in page order, as poppler reads the document.
QList<int> PageWidths(const QString &pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("1000"), pdf});
    info.waitForFinished();
    QList<int> widths;
    // "Page    2 size:  21 x 11 pts"
    const QRegularExpression page(QStringLiteral("^Page +[0-9]+ size: +([0-9.]+) x"));
    for (const QString &line : QString::fromLatin1(info.readAllStandardOutput()).split(u'\n'))
        if (const QRegularExpressionMatch match = page.match(line); match.hasMatch())
            widths << int(match.captured(1).toDouble());
    return widths;
}

TEST(PicturesToPdf, PagesOfARunFollowItsRecordWhereTheNamesDoNot) {
    QTemporaryDir dir;
    // Pictures 20..23 pixels wide named 00..03 by the clock, and one of another name.
    const QString folder = MakeRun(dir, 4) + QDir::separator();
    const QString quoted = QStringLiteral("a,\"b\".png");
    Picture(30, 10, 9).save(folder + quoted, "PNG");
    // Captured in the order 02, the other one, 00 (the clock was set back in between); 01 and 03
    // are not in the record. The record also holds a header of an older version's second run.
    RunRecord record;
    record.Start();
    for (const QString &name : {QStringLiteral("20261216_101502_000.png"), quoted,
                                QStringLiteral("20261216_101500_000.png")})
        record.Add(folder, {name, QDateTime::currentDateTime(), 0, QRect(0, 0, 1, 1)});
    record.End();
    QFile file(folder + RunRecord::FileName());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("file,captured,similarity,x,y,width,height\n");
    file.close();
    const PdfExportResult result = ExportPicturesToPdf(folder);
    // The recorded pictures take the places recorded pictures held in name order, by the record.
    EXPECT_EQ(PageWidths(result.path), (QList<int>{22, 21, 30, 23, 20}));
}

TEST(PicturesToPdf, TransparencyIsKeptAsASoftMask) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(folder);
    // Opaque, half and fully transparent columns over colours that must not be premultiplied.
    QImage picture(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y) {
        picture.setPixel(0, y, qRgba(200, 40, 10, 255));
        picture.setPixel(1, y, qRgba(0, 0, 255, 128));
        picture.setPixel(2, y, qRgba(0, 0, 0, 0));
    }
    picture.save(folder + QStringLiteral("/a.png"));
    const QString pdf = ExportPicturesToPdf(folder).path;
    EXPECT_TRUE(Contents(pdf).contains("/SMask"));

    const QImage page = RenderedPage(pdf, 1, dir.filePath(QStringLiteral("page")));
    ASSERT_EQ(page.size(), QSize(12, 8));
    // Over the white page: the colour, blue at half strength, white.
    const QRgb expected[] = {qRgb(200, 40, 10), qRgb(127, 127, 255), qRgb(255, 255, 255)};
    for (int x = 0; x < 3; ++x) {
        const QRgb got = page.pixel(x * 4 + 1, 1);
        EXPECT_NEAR(qRed(got), qRed(expected[x]), 1) << x;
        EXPECT_NEAR(qGreen(got), qGreen(expected[x]), 1) << x;
        EXPECT_NEAR(qBlue(got), qBlue(expected[x]), 1) << x;
    }

    // A picture whose alpha channel is opaque everywhere needs no mask.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Picture(5, 5, 1).convertToFormat(QImage::Format_ARGB32).save(folder + QStringLiteral("/b.png"));
    EXPECT_FALSE(Contents(ExportPicturesToPdf(folder).path).contains("/SMask"));
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray JpegOf(const QImage &picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    return bytes;
}

// The message a failed export gives, empty when it succeeds.
QString ExportFailure(const QString &folder) {
    try {
        ExportPicturesToPdf(folder);
    } catch (const EPlatformError &error) {
        return error.Message();
    }
    return {};
}

TEST(PicturesToPdf, JpegClaimingAHugeSizeIsRefusedFromItsHeader) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(folder);
    // A few hundred bytes whose frame header claims 30000 x 30000 (3.6 GB at 4 bytes a pixel).
    QByteArray jpeg = JpegOf(Picture(16, 16, 3));
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(30000, jpeg.data() + frame + 5);
    qToBigEndian<quint16>(30000, jpeg.data() + frame + 7);
    WriteFile(folder + QStringLiteral("/a.jpg"), jpeg);
    EXPECT_TRUE(ExportFailure(folder).contains(UserTexts::PictureTooLarge(30000, 30000)))
        << ExportFailure(folder).toStdString();
}

QByteArray WithExifBlock(const QByteArray &jpeg, const QByteArray &tiff) {
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1");
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xff);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// The big-endian TIFF data of an Exif block whose one entry records orientation.
QByteArray ExifOrientationBlock(quint16 orientation) {
    const char tiff[] = {'M',  'M',  0, 0x2a, 0, 0, 0, 8, // header, directory at 8
                         0,    1,                         // one entry
                         0x01, 0x12, 0, 3,    0, 0, 0, 1, 0, char(orientation), 0, 0, // a short
                         0,    0,    0, 0}; // no next directory
    return QByteArray(tiff, sizeof tiff);
}

// A JPEG file with an Exif block recording orientation, as cameras write them.
QByteArray WithExifOrientation(const QByteArray &jpeg, quint16 orientation) {
    return WithExifBlock(jpeg, ExifOrientationBlock(orientation));
}

// The Exif block comes from files of unknown origin: whatever it holds, reading it stays inside
// it, and anything malformed leaves the picture upright.
TEST(JpegOrientationTest, ReadsEitherByteOrderAndTakesMalformedBlocksAsUpright) {
    const QByteArray jpeg = JpegOf(Picture(8, 8, 1));
    const char littleEndian[] = {'I', 'I', 0x2a, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                 0,   1,   0,    0, 0, 8, 0, 0, 0, 0, 0,    0,    0};
    const QByteArray six = ExifOrientationBlock(6);
    QByteArray longType = six;
    longType[13] = 4; // a long, not a short
    QByteArray manyEntries = six;
    manyEntries[9] = char(0xff);
    manyEntries[11] = 0; // another tag: the search goes on past the block's end
    QByteArray farDirectory = six;
    farDirectory[7] = char(0xf0);
    const struct {
        const char *name;
        QByteArray file;
        int degrees;
    } cases[] = {
        {"no exif", jpeg, 0},
        {"little-endian, turned a quarter anticlockwise",
         WithExifBlock(jpeg, QByteArray(littleEndian, sizeof littleEndian)), 270},
        {"value out of range", WithExifOrientation(jpeg, 9), 0},
        {"value zero", WithExifOrientation(jpeg, 0), 0},
        {"wrong type", WithExifBlock(jpeg, longType), 0},
        {"more entries than the block holds", WithExifBlock(jpeg, manyEntries), 0},
        {"directory outside the block", WithExifBlock(jpeg, farDirectory), 0},
        {"block cut inside its header", WithExifBlock(jpeg, six.left(6)), 0},
        {"segment longer than the file", WithExifOrientation(jpeg, 6).left(30), 0},
    };
    for (const auto &c : cases) {
        const JpegOrientation orientation = JpegOrientationOf(c.file);
        EXPECT_EQ(orientation.clockwiseDegrees, c.degrees) << c.name;
        EXPECT_FALSE(orientation.mirrored) << c.name;
    }
}

// Each of the eight orientations is shown as the toolkit's own reader shows the file turned
// upright, and the file's bytes are embedded unchanged.
TEST(PicturesToPdf, JpegIsShownUprightAsItsExifOrientationSays) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(folder);
    // Four flat quadrants of distinct colours, 32 x 24, so every turn and mirror tells apart.
    QImage quadrants(32, 24, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(220, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 220),
                            qRgb(230, 230, 40)};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            quadrants.setPixel(x, y, colours[(y >= 12) * 2 + (x >= 16)]);
    const QByteArray plain = JpegOf(quadrants);
    std::vector<QByteArray> files;
    for (quint16 orientation = 1; orientation <= 8; ++orientation) {
        files.push_back(WithExifOrientation(plain, orientation));
        WriteFile(folder + QStringLiteral("/%1.jpg").arg(orientation), files.back());
    }
    const QString pdf = ExportPicturesToPdf(folder).path;
    const QByteArray written = Contents(pdf);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        EXPECT_TRUE(written.contains(files[size_t(orientation) - 1]));
        QByteArray file = files[size_t(orientation) - 1];
        QBuffer buffer(&file);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage upright = reader.read();
        const QImage page =
            RenderedPage(pdf, orientation, dir.filePath(QStringLiteral("page%1").arg(orientation)));
        ASSERT_EQ(page.size(), upright.size() * 4);
        // The middle of each quadrant, away from the blurred edges between them.
        for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
            const QRgb want =
                upright.pixel(at.x() * upright.width() / 4, at.y() * upright.height() / 4);
            const QRgb got = page.pixel(at.x() * page.width() / 4, at.y() * page.height() / 4);
            EXPECT_NEAR(qRed(got), qRed(want), 40) << at.x() << ',' << at.y();
            EXPECT_NEAR(qGreen(got), qGreen(want), 40) << at.x() << ',' << at.y();
            EXPECT_NEAR(qBlue(got), qBlue(want), 40) << at.x() << ',' << at.y();
        }
    }
}

// Pictures are made into pages ahead of the one being written: the picture reported is still the
// first unreadable one in page order, and nothing is left behind.
TEST(PicturesToPdf, FirstUnreadablePictureInPageOrderIsNamed) {
    QTemporaryDir dir;
    const QString folder = MakeRun(dir, 6);
    const QStringList names = PictureFilesInFolder(folder);
    for (const int broken : {4, 2, 3}) {
        QFile file(folder + u'/' + names[broken]);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(file.size() / 2);
    }
    const QString message = ExportFailure(folder);
    EXPECT_TRUE(message.contains(names[2])) << message.toStdString();
    EXPECT_FALSE(message.contains(names[3]) || message.contains(names[4]));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("20261216_1015")});
}

// A folder right under the root lies in "/": its pictures are read there and the PDF goes beside
// it, not into whatever folder the process stands in.
TEST(PicturesToPdf, FolderRightUnderTheRootIsReadAndWrittenBesideIt) {
    QTemporaryDir dir(QStringLiteral("/tessora-pdf-XXXXXX"));
    if (!dir.isValid())
        GTEST_SKIP() << "no folder can be made in the root folder here";
    const QString pdf = dir.path() + QStringLiteral(".pdf");
    const struct RemovePdf {
        QString path;
        ~RemovePdf() { QFile::remove(path); }
    } removePdf{pdf};
    for (const int width : {20, 21})
        Picture(width, 10, width).save(dir.filePath(QStringLiteral("%1.png").arg(width)));
    const QTemporaryDir elsewhere;
    const CurrentDirGuard back;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    const QString failure = ExportFailure(dir.path());
    ASSERT_EQ(failure, QString()) << failure.toStdString();
    EXPECT_EQ(PageWidths(pdf), (QList<int>{20, 21}));
    EXPECT_EQ(Entries(elsewhere.path()), QStringList());
}

TEST(ExportInteractively, AsksForTheFolderAndSaysWhereThePdfWent) {
    QTemporaryDir dir;
    const QString folder = MakeRun(dir, 2);
    FakeFolderBrowser folders;
    FakeMessages messages;

    folders.answers = {std::nullopt};
    ExportPicturesToPdfInteractively(folder, folders, messages);
    ASSERT_EQ(folders.calls.size(), 1u);
    EXPECT_EQ(folders.calls[0].startFolder, folder);
    EXPECT_EQ(folders.calls[0].prompt, UserTexts::ExportPdfBrowsePrompt());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(Entries(dir.path()).size(), 1);

    folders.answers = {folder};
    ExportPicturesToPdfInteractively(folder, folders, messages);
    const QString pdf = dir.filePath(QStringLiteral("20261216_1015.pdf"));
    EXPECT_EQ(messages.messages, QStringList{UserTexts::ExportPdfDone(pdf, 2)});
    EXPECT_TRUE(QFileInfo(pdf).isFile());

    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    folders.answers = {empty};
    ExportPicturesToPdfInteractively(folder, folders, messages);
    EXPECT_EQ(messages.exceptions, QStringList{UserTexts::NoPicturesInFolder(empty)});
}

} // namespace
