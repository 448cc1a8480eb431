#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class QIODevice;

// The bytes of one image XObject: its dictionary entries other than /Type, /Subtype, /Width,
// /Height and /Length (colour space, bits per component, filter and its parameters), and the
// stream's data in consecutive segments, as the encoder made them.
struct PdfImageStream {
    QByteArray entries;
    std::vector<QByteArray> segments;
};

// A page showing one picture over its whole area, one pixel to one point (1/72 inch), so the
// page keeps the picture's pixel size and a reader drawing at 72 dpi or any multiple of it hits
// the pixel grid exactly. A picture stored turned or mirrored (a camera's JPEG) is shown upright
// by turning the page and mirroring the drawing, so its data stays as stored.
struct PdfPicture {
    int width = 0;
    int height = 0;
    PdfImageStream image;
    std::optional<PdfImageStream> alpha; // an 8-bit soft mask of the same size
    bool mirrored = false;               // drawn flipped left to right
    int clockwiseDegrees = 0; // the page's turn when shown, after any mirroring: 0, 90, 180, 270
};

// Writes a PDF document page by page straight to a device: each page's objects go out as soon
// as the page is added, and only their offsets are kept until the cross-reference table at the
// end, so memory does not grow with the number of pages. Device failures throw EPlatformError.
class PdfWriter {
public:
    explicit PdfWriter(QIODevice &out);
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    void AddPage(const PdfPicture &picture);
    // Writes the page tree, the document information (title, creation time, producer) and the
    // trailer. Nothing may be added after it.
    void Finish(const QString &title, const QDateTime &created);

    int PageCount() const { return int(pageObjects_.size()); }

private:
    int NewObject();
    void BeginObject(int number);
    void WriteStream(int number, const QByteArray &dictionary,
                     const std::vector<QByteArray> &segments);
    void Put(const QByteArray &bytes);
    void Flush();

    QIODevice &out_;
    QByteArray pending_;
    qint64 written_ = 0;          // bytes handed to the device, pending_ excluded
    std::vector<qint64> offsets_; // by object number - 1; 0 while unwritten
    std::vector<int> pageObjects_;
};

// The image dictionary entries of 8-bit RGB rows of columns pixels, each behind its PNG
// filter-type byte, deflated as one zlib stream (FlateDecode with PNG predictors).
QByteArray PdfPredictedRgbEntries(int columns);

// A PDF text string: literal for printable ASCII, else UTF-16BE with a byte-order mark (a lone
// surrogate, as undecodable file name bytes give, becomes U+FFFD).
QByteArray PdfTextString(const QString &text);
