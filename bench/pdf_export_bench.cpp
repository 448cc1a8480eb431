// One PDF of a run of 1920 x 1080 PNG pictures, as the program writes them: time against reading
// and decoding the same files (the anchor), and the peak memory of a whole process doing the
// export, for 50 and for 500 pages; the memory must not grow with the number of pages. A run of
// BMP pictures, which must be decoded and compressed, measures that path against the same anchor.
// `pdf_export_bench --make-run FOLDER N` only writes such a run of N PNG pictures, for comparing
// whole programs (bench/pdf_vs_img2pdf).
#include "bench/AnchoredBenchmark.h"
#include "bench/DesktopPicture.h"
#include "capture/ImageFile.h"
#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "export/PicturesToPdf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMostPages = 500;
constexpr int kBmpPages = 30;
constexpr const char *kChildFlag = "--export-child";
constexpr const char *kMakeRunFlag = "--make-run";

// count pictures of a run into folder, each its own desktop, named by capture time.
void WriteRun(const QString &folder, int count, ImageFormatCode format) {
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 15));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        SaveImageFile(MakeDesktopPicture(1920, 1080, uint32_t(i + 1)), format, folder + u'/',
                      CaptureTimeStamp(start.addMSecs(i * 1500)));
}

// The pictures of a long run, written once when first asked for: each page differs (its own
// desktop), so nothing is cheaper than it would be in a real run. The folder of fewer pages links
// to the first ones.
class RunFolders {
public:
    // Written on first use only: 6 MB a picture.
    QString BmpFolder() {
        const QString folder = dir_.filePath(QStringLiteral("bmp"));
        if (!QFileInfo(folder).isDir())
            WriteRun(folder, kBmpPages, BmpFormat);
        return folder;
    }

    QString Folder(int pages) {
        const QString folder = dir_.filePath(QStringLiteral("run%1").arg(pages));
        if (pages == kMostPages && !QFileInfo(folder).isDir())
            WriteRun(folder, kMostPages, PngFormat);
        if (pages != kMostPages && !QFileInfo(folder).isDir()) {
            QDir().mkpath(folder);
            const QStringList names = PictureFilesInFolder(Folder(kMostPages));
            for (int i = 0; i < pages; ++i)
                QFile::link(Folder(kMostPages) + u'/' + names[i], folder + u'/' + names[i]);
        }
        return folder;
    }
    QString Output() const { return dir_.filePath(QStringLiteral("out.pdf")); }

private:
    QTemporaryDir dir_;
};

RunFolders &Runs() {
    static RunFolders runs;
    return runs;
}

// The peak resident memory, in MiB, of this program exporting folder in a process of its own.
double ChildPeakMegabytes(const QString &folder, const QString &output) {
    const QByteArray folderBytes = QFile::encodeName(folder);
    const QByteArray outputBytes = QFile::encodeName(output);
    const pid_t child = ::fork();
    if (child == 0) {
        const char *args[] = {"pdf_export_bench", kChildFlag, folderBytes.constData(),
                              outputBytes.constData(), nullptr};
        ::execv("/proc/self/exe", const_cast<char **>(args));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    QFile::remove(output);
    return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

void ExportAnchored(benchmark::State &state, const QString &folder) {
    const QString output = Runs().Output();
    const QStringList names = PictureFilesInFolder(folder);
    qint64 pdfBytes = 0;
    RunAnchored(
        state,
        [&] {
            ExportPicturesToPdf(folder, output);
            pdfBytes = QFileInfo(output).size();
            QFile::remove(output);
        },
        [&] {
            for (const QString &name : names)
                benchmark::DoNotOptimize(QImage(folder + u'/' + name).constBits());
        });
    state.counters["pdf_MB"] = double(pdfBytes) / 1e6;
    state.counters["child_peak_MB"] = ChildPeakMegabytes(folder, output);
}

void BM_ExportPdf(benchmark::State &state) {
    ExportAnchored(state, Runs().Folder(int(state.range(0))));
}
BENCHMARK(BM_ExportPdf)
    ->Arg(50)
    ->Arg(kMostPages)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ExportPdfOfBmp(benchmark::State &state) {
    ExportAnchored(state, Runs().BmpFolder());
}
BENCHMARK(BM_ExportPdfOfBmp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) {
        try {
            ExportPicturesToPdf(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
            return 0;
        } catch (const EPlatformError &error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
            return 1;
        }
    }
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kMakeRunFlag) == 0) {
        WriteRun(QFile::decodeName(argv[2]), std::atoi(argv[3]), PngFormat);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
