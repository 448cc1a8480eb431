#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Turning a folder of pictures (a continuous run's) into one PDF document: a page per picture in
// the order the run's record gives, else in name order, each page the picture's size (one pixel to
// one point), PNG and BMP stored losslessly, JPEG embedded as it is, titled after the folder.

// The picture files of folder: regular files (or links to them) named *.png, *.bmp, *.jpg or
// *.jpeg in any case, not hidden, in natural name order (digit runs by their value, so "_2"
// comes before "_10"). Throws EPlatformError when the folder cannot be listed.
QStringList PictureFilesInFolder(const QString &folder);

// True when a comes before b in natural name order.
bool NaturalNameLess(const QString &a, const QString &b);

// Told after each page (done of total, done 0 before the first); returns false to cancel.
using PdfProgress = std::function<bool(int done, int total)>;

// Thrown when progress asked to cancel; nothing has been written then.
struct PdfExportCancelled {};

struct PdfExportResult {
    QString path; // the PDF written
    int pages = 0;
};

// Writes the PDF of the pictures in folder atomically: it appears whole under its name or not at
// all, and never replaces anything. With output empty it goes beside the folder as
// "<folder name>.pdf", or "<folder name>_1.pdf", "_2", ... when that name is taken; a given
// output that names an existing entry is an error. Failures throw EPlatformError in Japanese,
// naming the picture that cannot be read or the file that cannot be written, with the reason.
PdfExportResult ExportPicturesToPdf(const QString &folder, const QString &output = {},
                                    const PdfProgress &progress = {});
