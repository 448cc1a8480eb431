// One PDF of a run of 1920 x 1080 PNG pictures, as the program writes them: time against reading
// and decoding the same files (the anchor), and the peak memory of a whole process doing the
// export, for 50 and for 500 pages; the memory must not grow with the number of pages.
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
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMostPages = 500;
constexpr const char *kChildFlag = "--export-child";

// The pictures of a long run, written once: each page differs (its own desktop), so nothing is
// cheaper than it would be in a real run. The folder of fewer pages links to the first ones.
class RunFolders {
public:
    RunFolders() {
        const QDateTime start(QDate(2026, 12, 16), QTime(10, 15));
        QDir().mkpath(Folder(kMostPages));
        for (int i = 0; i < kMostPages; ++i)
            SaveImageFile(MakeDesktopPicture(1920, 1080, uint32_t(i + 1)), PngFormat,
                          Folder(kMostPages) + u'/', CaptureTimeStamp(start.addMSecs(i * 1500)));
    }

    QString Folder(int pages) {
        const QString folder = dir_.filePath(QStringLiteral("run%1").arg(pages));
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

void BM_ExportPdf(benchmark::State &state) {
    const int pages = int(state.range(0));
    const QString folder = Runs().Folder(pages);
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
BENCHMARK(BM_ExportPdf)
    ->Arg(50)
    ->Arg(kMostPages)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
