/*
 * Writes a PDF front to back to a device, without ever seeking. Each object gets a number from
 * NewObject(), and BeginObject() notes the byte offset at which it starts; Finish() turns these
 * offsets into the cross-reference table. Text and small segments gather in a buffer, so a
 * position in the file is the bytes written plus those still pending. The constructor writes the
 * header, AddPage() follows once per picture, and Finish() comes last, once.
 */
#include "export/PdfWriter.h"

#include "capture/DeviceWrite.h"
#include "core/AppVersion.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"

#include <QIODevice>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

// Fixed numbers let each page name its parent before the page tree, which lists all the pages, can
// be written.
constexpr int kCatalogObject = 1;
constexpr int kPageTreeObject = 2;
// Small pieces are gathered so that the unbuffered file sees few, large writes.
constexpr qsizetype kFlushBytes = 1 << 20;
// A cross-reference entry holds ten digits of offset.
constexpr qint64 kLargestOffset = 9'999'999'999;

QByteArray Number(qint64 value) {
    return QByteArray::number(value);
}

QByteArray Reference(int object) {
    return Number(object) + " 0 R";
}

// The length stands in the dictionary ahead of the data, so it is summed before the first segment
// goes out.
QByteArray TotalLength(const std::vector<QByteArray> &segments) {
    qint64 total = 0;
    for (const auto &segment : segments)
        total += segment.size();
    return Number(total);
}

// D:YYYYMMDDHHmmSS+HH'mm'
QByteArray PdfDate(const QDateTime &time) {
    const int offsetMinutes = time.offsetFromUtc() / 60;
    // The sign is written once, so hours and minutes are split from the absolute value: -210
    // minutes becomes -03'30'.
    const int distance = std::abs(offsetMinutes);
    return "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           (offsetMinutes < 0 ? '-' : '+') +
           QByteArray::number(distance / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(distance % 60).rightJustified(2, '0') + '\'';
}

QByteArray RandomId() {
    QByteArray id(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(id.data()), 4);
    return '<' + id.toHex() + '>';
}

} // namespace

// Predictor 15 means that each row starts with a byte naming its PNG filter, so 100 columns make
// rows of 1 + 3 * 100 = 301 bytes. The columns must match the data, or a reader loses the row
// boundaries.
QByteArray PdfPredictedRgbEntries(int columns) {
    return "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms "
           "<< /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns " +
           Number(columns) + " >>";
}

// Gives a literal string for printable ASCII, with a(b becoming (a\(b), and otherwise big-endian
// UTF-16 in hex behind a byte order mark, with é becoming <feff00e9>.
QByteArray PdfTextString(const QString &text) {
    bool printableAscii = true;
    for (const QChar c : text)
        printableAscii = printableAscii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (printableAscii) {
        QByteArray literal = "(";
        for (const QChar c : text) {
            if (c == u'(' || c == u')' || c == u'\\')
                literal += '\\';
            literal += char(c.unicode());
        }
        return literal + ')';
    }
    QByteArray utf16 = "\xfe\xff";
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t unit = text[i].unicode();
        const bool pairStart = QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                               QChar::isLowSurrogate(text[i + 1].unicode());
        // The high half is written here and the low half by the lines shared with ordinary
        // characters. A half without its partner becomes U+FFFD, which keeps the UTF-16 valid.
        if (pairStart) {
            utf16 += char(unit >> 8);
            utf16 += char(unit & 0xff);
            unit = text[++i].unicode();
        } else if (QChar::isSurrogate(unit)) {
            unit = QChar::ReplacementCharacter;
        }
        utf16 += char(unit >> 8);
        utf16 += char(unit & 0xff);
    }
    return '<' + utf16.toHex() + '>';
}

PdfWriter::PdfWriter(QIODevice &out) : out_(out) {
    // Takes numbers 1 and 2 for the catalog and the page tree, so NewObject() starts at 3.
    offsets_.resize(kPageTreeObject, 0);
    // The second line's high bytes mark the file as binary for programs that guess.
    Put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

// Object n has its offset at index n - 1. A number taken here must also be begun before Finish()
// writes the table, or its entry would stay at offset 0.
int PdfWriter::NewObject() {
    offsets_.push_back(0);
    return int(offsets_.size());
}

void PdfWriter::BeginObject(int number) {
    const qint64 offset = written_ + pending_.size();
    if (offset > kLargestOffset)
        throw EPlatformError(UserTexts::PdfTooLarge());
    offsets_[size_t(number) - 1] = offset;
    Put(Number(number) + " 0 obj\n");
}

void PdfWriter::WriteStream(int number, const QByteArray &dictionary,
                            const std::vector<QByteArray> &segments) {
    BeginObject(number);
    Put("<< " + dictionary + " /Length " + TotalLength(segments) + " >>\nstream\n");
    for (const auto &segment : segments) {
        if (segment.size() < kFlushBytes) {
            Put(segment);
            continue;
        }
        // A large segment skips the buffer to save a copy; what is pending has to go out first to
        // keep the bytes in order.
        Flush();
        WriteAll(out_, segment.constData(), segment.size());
        written_ += segment.size();
    }
    // The line break before endstream is not part of the stream's length.
    Put("\nendstream\nendobj\n");
}

void PdfWriter::AddPage(const PdfPicture &picture) {
    const QByteArray width = Number(picture.width);
    const QByteArray height = Number(picture.height);
    const QByteArray imageHead =
        "/Type /XObject /Subtype /Image /Width " + width + " /Height " + height + ' ';
    const int image = NewObject();
    QByteArray imageDictionary = imageHead + picture.image.entries;
    if (picture.alpha) {
        // The mask is written whole before the image begins, since objects cannot nest. Its higher
        // number does no harm: readers find objects through the table.
        const int mask = NewObject();
        WriteStream(mask, imageHead + picture.alpha->entries, picture.alpha->segments);
        imageDictionary += " /SMask " + Reference(mask);
    }
    WriteStream(image, imageDictionary, picture.image.segments);

    const int content = NewObject();
    // The image fills the unit square; a mirrored one is drawn from the right edge leftwards.
    const QByteArray placement = picture.mirrored ? '-' + width + " 0 0 " + height + ' ' + width
                                                  : width + " 0 0 " + height + " 0";
    // For 800 by 600 the matrix is 800 0 0 600 0 0, or mirrored -800 0 0 600 800 0, which sends x
    // = 0 to 800 and x = 1 to 0.
    WriteStream(content, {}, {"q\n" + placement + " 0 cm\n/Im0 Do\nQ"});

    // The viewer turns the finished page, so the mirroring comes first and the media box keeps the
    // unturned width and height.
    const QByteArray turn =
        picture.clockwiseDegrees ? " /Rotate " + Number(picture.clockwiseDegrees) : QByteArray();
    const int page = NewObject();
    BeginObject(page);
    Put("<< /Type /Page /Parent " + Reference(kPageTreeObject) + " /MediaBox [0 0 " + width + ' ' +
        height + ']' + turn + " /Resources << /XObject << /Im0 " + Reference(image) +
        " >> >> /Contents " + Reference(content) + " >>\nendobj\n");
    pageObjects_.push_back(page);
}

void PdfWriter::Finish(const QString &title, const QDateTime &created) {
    BeginObject(kPageTreeObject);
    QByteArray kids;
    for (const int page : pageObjects_)
        kids += Reference(page) + ' ';
    Put("<< /Type /Pages /Count " + Number(PageCount()) + " /Kids [ " + kids + "] >>\nendobj\n");

    BeginObject(kCatalogObject);
    Put("<< /Type /Catalog /Pages " + Reference(kPageTreeObject) + " >>\nendobj\n");

    const int info = NewObject();
    BeginObject(info);
    const QByteArray date = PdfDate(created);
    Put("<< /Title " + PdfTextString(title) + " /Producer " +
        PdfTextString(QStringLiteral("Tessora ") + kAppVersion) + " /CreationDate (" + date +
        ") /ModDate (" + date + ") >>\nendobj\n");

    // Taken before the table is put into the buffer, because startxref must point at its first
    // byte.
    const qint64 table = written_ + pending_.size();
    // Entry 0 heads the list of free objects, hence the one added to the count here and in /Size.
    // Every entry must be exactly 20 bytes, which the zero padding and the space before the line
    // break ensure.
    QByteArray xref = "xref\n0 " + Number(qint64(offsets_.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets_)
        xref += Number(offset).rightJustified(10, '0') + " 00000 n \n";
    Put(xref);
    // Both halves of the ID are equal in a newly made file; the second changes only when a file is
    // updated.
    const QByteArray id = RandomId();
    Put("trailer\n<< /Size " + Number(qint64(offsets_.size()) + 1) + " /Root " +
        Reference(kCatalogObject) + " /Info " + Reference(info) + " /ID [" + id + ' ' + id +
        "] >>\nstartxref\n" + Number(table) + "\n%%EOF\n");
    Flush();
}

void PdfWriter::Put(const QByteArray &bytes) {
    pending_ += bytes;
    if (pending_.size() >= kFlushBytes)
        Flush();
}

void PdfWriter::Flush() {
    WriteAll(out_, pending_.constData(), pending_.size());
    // Moves the count from pending to written, so offsets computed before and after a flush agree.
    written_ += pending_.size();
    pending_.clear();
}
