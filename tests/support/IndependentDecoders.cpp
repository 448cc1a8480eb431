/*
 * Runs outside image tools as child processes and turns their standard output into structs that
 * tests can check. The two decoders stop at the first error Run reports and leave the remaining
 * fields at their defaults. ExpectedRgb packs a source picture in the same R, G, B layout as the
 * decoded bytes, so CompareBytes can measure one against the other.
 */
#include "IndependentDecoders.h"

#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>

namespace {

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QString error;
};

// A program that cannot start, crashes or takes over 120 seconds leaves exitCode at -1 and out
// empty. In these cases and on a nonzero exit error is filled, so callers need only test that.
ProcessResult Run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        result.error = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // Complaints on standard error with exit code 0 are dropped, so a mere warning does not fail a
    // decode.
    if (result.exitCode != 0)
        result.error = program + QStringLiteral(" failed: ") + errors;
    return result;
}

// First line "FORMAT MODE WIDTH HEIGHT", then the RGB bytes, then the alpha bytes if any.
constexpr char kPilScript[] = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
sys.stdout.buffer.write(f"{im.format} {im.mode} {im.width} {im.height}\n".encode())
sys.stdout.buffer.write(im.convert("RGB").tobytes())
if "A" in im.getbands():
    sys.stdout.buffer.write(im.getchannel("A").tobytes())
)";

} // namespace

DecodedImage DecodeWithPil(const QString &path) {
    DecodedImage image;
    const auto result = Run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QString::fromLatin1(kPilScript), path});
    image.error = result.error;
    if (!image.error.isEmpty())
        return image;
    const qsizetype lineEnd = result.out.indexOf('\n');
    const QStringList header =
        QString::fromLatin1(result.out.left(lineEnd)).split(QLatin1Char(' '));
    // Without a newline lineEnd is -1 and left(-1) returns the whole output, which might still
    // split into four words, so both conditions are needed.
    if (lineEnd < 0 || header.size() != 4) {
        image.error = QStringLiteral("unexpected PIL output");
        return image;
    }
    image.format = header[0];
    image.mode = header[1];
    image.width = header[2].toInt();
    image.height = header[3].toInt();
    // Everything past the RGB bytes is alpha: a 4 x 2 RGBA picture gives 24 bytes of rgb, then 8
    // of alpha.
    const qsizetype rgbBytes = qsizetype(image.width) * image.height * 3;
    image.rgb = result.out.mid(lineEnd + 1, rgbBytes);
    image.alpha = result.out.mid(lineEnd + 1 + rgbBytes);
    return image;
}

DecodedImage DecodeWithDjpeg(const QString &path) {
    DecodedImage image;
    const auto result = Run(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    image.error = result.error;
    if (!image.error.isEmpty())
        return image;
    // "P6\n<width> <height>\n255\n" then the pixels.
    static const QRegularExpression header(QStringLiteral("^P6\\s+(\\d+)\\s+(\\d+)\\s+255\\s"));
    // Latin-1 maps each byte to one character, so the match length is also the byte offset of the
    // pixels: 15 for "P6\n640 480\n255\n". The pattern ends in a single \s because a first pixel
    // byte may itself look like a blank.
    const auto match = header.match(QString::fromLatin1(result.out.left(64)));
    if (!match.hasMatch()) {
        image.error = QStringLiteral("unexpected djpeg output");
        return image;
    }
    image.format = QStringLiteral("PPM");
    image.width = match.captured(1).toInt();
    image.height = match.captured(2).toInt();
    image.rgb = result.out.mid(match.capturedLength(0));
    return image;
}

PngcheckResult RunPngcheck(const QString &path) {
    PngcheckResult check;
    const auto result = Run(QStringLiteral("pngcheck"), {QStringLiteral("-vv"), path});
    check.exitCode = result.exitCode;
    // Parsing goes on after a failure, so chunks listed before the error are still reported.
    check.output = QString::fromLocal8Bit(result.out) + result.error;
    static const QRegularExpression chunk(QStringLiteral("chunk (\\w{4}) at offset"));
    for (auto it = chunk.globalMatch(check.output); it.hasNext();)
        check.chunks << it.next().captured(1);
    // Row filters come as lines of digits, the last of each chunk ending "(n out of m)".
    static const QRegularExpression filterLine(
        QStringLiteral("^\\s+([0-4](?: [0-4])*)(?: \\(\\d+ out of \\d+\\))?$"),
        QRegularExpression::MultilineOption);
    // A line "  1 2 0 (3 out of 3)" appends 1, 2 and 0.
    for (auto it = filterLine.globalMatch(check.output); it.hasNext();)
        for (const auto &digit : it.next().captured(1).split(QLatin1Char(' ')))
            check.rowFilters << digit.toInt();
    return check;
}

QByteArray ExpectedRgb(const QImage &picture) {
    // Words are taken as stored, so premultiplied colours stay premultiplied: 0x80402010 gives 40
    // 20 10 in hex.
    const bool words = picture.format() == QImage::Format_RGB32 ||
                       picture.format() == QImage::Format_ARGB32 ||
                       picture.format() == QImage::Format_ARGB32_Premultiplied;
    QByteArray rgb;
    rgb.reserve(qsizetype(picture.width()) * picture.height() * 3);
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = words ? row[x] : picture.pixel(x, y);
            rgb.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
        }
    }
    return rgb;
}

// Unequal lengths or empty input give 256, above any real byte difference, so two failed decodes
// never pass as equal; mean stays 0 then, so largest must be checked too.
ByteDifference CompareBytes(const QByteArray &a, const QByteArray &b) {
    ByteDifference difference;
    if (a.size() != b.size() || a.isEmpty()) {
        difference.largest = 256;
        return difference;
    }
    double total = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Through uchar, 0xFF and 0x00 differ by 255 even where char is signed.
        const int d = std::abs(int(uchar(a[i])) - int(uchar(b[i])));
        difference.largest = std::max(difference.largest, d);
        total += d;
    }
    difference.mean = total / double(a.size());
    return difference;
}
