#include "export/PicturesToPdf.h"

#include "core/NumberedName.h"
#include "core/PlatformError.h"
#include "core/TrailingSeparator.h"
#include "core/UserTexts.h"
#include "export/PdfPictureFile.h"
#include "export/PdfWriter.h"
#include "export/RunRecordOrder.h"
#include "platform/RegularFileRead.h"
#include "platform/SafeFileWrite.h"
#include "platform/qt/FileNameCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

// Pictures read and made into pages on threads of their own while the page before them is
// written: both cores work, and memory holds no more than this many pictures being made.
constexpr size_t kPicturesAhead = 2;

// The decoder refuses pictures above about this size anyway (16384 x 16384 at 4 bytes a pixel).
constexpr qint64 kLargestPictureFile = qint64(1100) << 20;

const QStringList &PictureSuffixes() {
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("bmp"),
                                      QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return suffixes;
}

bool IsPictureName(const QString &name) {
    if (name.startsWith(u'.'))
        return false;
    const QString suffix = name.mid(name.lastIndexOf(u'.') + 1);
    return name.contains(u'.') && PictureSuffixes().contains(suffix, Qt::CaseInsensitive);
}

QString FullNativePath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The folder's own name and the folder it lies in, from its absolute, cleaned path.
struct FolderPlace {
    QString parent; // with its separator
    QString name;   // empty for the root
};

FolderPlace PlaceOf(const QString &folder) {
    const QString clean = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
    const qsizetype separator = clean.lastIndexOf(u'/');
    return {AddTrailingBackslash(clean.left(separator)), clean.mid(separator + 1)};
}

QString ReadReason(const RegularFileRead &read) {
    if (read.outcome == RegularFileRead::Absent)
        return UserTexts::FileMissing();
    return read.error != 0 ? QString::fromLocal8Bit(std::strerror(read.error))
                           : UserTexts::NotAPictureFile();
}

// An error already worded for the user (a picture that cannot be read, an output name that is
// taken) keeps its message on its way out of the file writer.
class WordedError : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

PdfPicture ReadPicture(const QString &path) {
    try {
        const RegularFileRead read = ReadRegularFile(path, kLargestPictureFile);
        if (read.outcome != RegularFileRead::Read)
            throw EPlatformError(ReadReason(read));
        return PdfPictureFromFile(read.bytes);
    } catch (const EPlatformError &error) {
        throw WordedError(UserTexts::PictureFileUnreadable(FullNativePath(path), error.Message()));
    }
}

bool EntryExists(const QString &path) {
    // The entry itself: a link counts even where it leads nowhere.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(ToFileSystemPath(path), error));
}

} // namespace

bool NaturalNameLess(const QString &a, const QString &b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Compared by value: leading zeros aside, the longer run is the larger number.
            qsizetype startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            const QStringView runA = QStringView(a).mid(startA, endA - startA);
            const QStringView runB = QStringView(b).mid(startB, endB - startB);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // the same by value ("01" and "1"): any fixed order
}

QStringList PictureFilesInFolder(const QString &folder) {
    namespace fs = std::filesystem;
    const QString listed = folder.isEmpty() ? QStringLiteral(".") : folder;
    std::error_code error;
    fs::directory_iterator entries(ToFileSystemPath(listed), error);
    if (error)
        throw EPlatformError(UserTexts::FolderUnreadable(FullNativePath(listed),
                                                         QString::fromLocal8Bit(error.message())));
    QStringList names;
    for (const fs::directory_entry &entry : entries) {
        const QString name = FromFileSystemPath(entry.path().filename());
        std::error_code typeError;
        if (IsPictureName(name) && entry.is_regular_file(typeError))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), NaturalNameLess);
    return names;
}

PdfExportResult ExportPicturesToPdf(const QString &folder, const QString &output,
                                    const PdfProgress &progress) {
    const FolderPlace place = PlaceOf(folder);
    const QString pictureFolder = AddTrailingBackslash(place.parent + place.name);
    // A run's pictures in the order they were captured, which their names need not show.
    const QStringList pictures =
        InRecordedOrder(PictureFilesInFolder(folder), RecordedPictureOrder(pictureFolder));
    if (pictures.isEmpty())
        throw EPlatformError(UserTexts::NoPicturesInFolder(FullNativePath(folder)));

    QString outFolder, outName;
    std::function<QString(int)> nameForTry;
    if (output.isEmpty()) {
        outFolder = place.parent;
        const QString base = place.name.isEmpty() ? QStringLiteral("Tessora") : place.name;
        nameForTry = [base](int tries) {
            return NumberedName(base, QStringLiteral(".pdf"), tries);
        };
    } else {
        const QFileInfo given(output);
        outFolder = AddTrailingBackslash(given.path());
        outName = given.fileName();
        // Said at once rather than after every page is made; the naming itself checks again.
        if (EntryExists(output))
            throw EPlatformError(UserTexts::OutputExists(FullNativePath(output)));
        nameForTry = [output, outName](int tries) -> QString {
            if (tries > 0)
                throw WordedError(UserTexts::OutputExists(FullNativePath(output)));
            return outName;
        };
    }

    const int total = int(pictures.size());
    const auto tellProgress = [&](int done) {
        if (progress && !progress(done, total))
            throw PdfExportCancelled{};
    };
    QString written;
    try {
        written = WriteNewFile(outFolder, nameForTry, [&](QIODevice &out) {
            PdfWriter pdf(out);
            tellProgress(0);
            // Waited for, in order, when the export ends early: a failed picture is reported
            // only when its turn comes, so the first one in page order is named.
            std::deque<std::future<PdfPicture>> ahead;
            qsizetype started = 0;
            const auto startNext = [&] {
                if (started < pictures.size())
                    // On a thread of its own, or made when its turn comes if no thread can
                    // be started.
                    ahead.push_back(std::async(std::launch::async | std::launch::deferred,
                                               ReadPicture, pictureFolder + pictures[started++]));
            };
            while (ahead.size() < kPicturesAhead && started < pictures.size())
                startNext();
            while (!ahead.empty()) {
                const PdfPicture picture = ahead.front().get();
                ahead.pop_front();
                startNext();
                pdf.AddPage(picture);
                tellProgress(pdf.PageCount());
            }
            pdf.Finish(place.name, QDateTime::currentDateTime());
        });
    } catch (const WordedError &) {
        throw;
    } catch (const EPlatformError &error) {
        const QString target = outFolder + (outName.isEmpty() ? nameForTry(0) : outName);
        throw EPlatformError(UserTexts::CannotWriteFile(FullNativePath(target), error.Message()));
    }
    return {FullNativePath(outFolder + written), total};
}
