// Image writers on a 1920 x 1080 desktop-like picture, each timed against a memcpy of the frame.
// TESSORA_BENCH_PICTURE=<file> takes that picture instead (e.g. from make_desktop_picture.py).
// BM_PngAgainstLibpng also times libpng on the same picture; TESSORA_BENCH_OUTPUT=<folder> keeps
// both of its files there.
#include "bench/AnchoredBenchmark.h"
#include "bench/DesktopPicture.h"
#include "bench/LibpngEncode.h"
#include "bench/Timing.h"
#include "capture/BmpWriter.h"
#include "capture/ImageFile.h"
#include "capture/JpegWriter.h"
#include "capture/ParallelRun.h"
#include "capture/PngWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const QImage &Desktop() {
    static const QImage picture = [] {
        const QString file = qEnvironmentVariable("TESSORA_BENCH_PICTURE");
        return file.isEmpty() ? MakeDesktopPicture(1920, 1080)
                              : QImage(file).convertToFormat(QImage::Format_RGB32);
    }();
    return picture;
}

// The anchor: a copy of the frame's bytes.
struct FrameCopy {
    std::vector<uchar> target = std::vector<uchar>(size_t(Desktop().sizeInBytes()));
    void operator()() {
        std::memcpy(target.data(), Desktop().constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
    }
};

template <class Encode> void RunEncoder(benchmark::State &state, Encode encode) {
    FrameCopy anchor;
    qsizetype bytes = 0;
    RunAnchored(
        state, [&] { bytes = encode(Desktop()).size(); }, anchor);
    state.counters["file_bytes"] = double(bytes);
}

// args: deflate level, stripes (0 = automatic), threads (0 = every core), row filter (0 Paeth,
// 1 adaptive)
void BM_Png(benchmark::State &state) {
    const PngOptions options{int(state.range(0)), int(state.range(1)), int(state.range(2)),
                             state.range(3) ? PngRowFilter::Adaptive : PngRowFilter::Paeth};
    RunEncoder(state, [&](const QImage &picture) { return EncodePng(picture, options); });
}
BENCHMARK(BM_Png)
    ->ArgNames({"level", "stripes", "threads", "adaptive"})
    ->Args({2, 1, 1, 1}) // one stripe, one thread
    ->Args({2, 0, 0, 1}) // as the program writes
    ->Args({2, 1, 1, 0}) // Paeth only
    ->Args({2, 0, 0, 0})
    ->Args({2, 2, 0, 1})
    ->Args({2, 3, 0, 1})
    ->Args({2, 4, 0, 1})
    ->Args({2, 8, 0, 1})
    ->Args({2, 16, 0, 1})
    ->Args({2, 32, 0, 1})
    ->Args({1, 0, 0, 1})
    ->Args({3, 0, 0, 1})
    ->Args({6, 0, 0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Bmp(benchmark::State &state) {
    RunEncoder(state, EncodeBmp);
}
BENCHMARK(BM_Bmp)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Jpeg(benchmark::State &state) {
    RunEncoder(state, EncodeJpeg);
}
BENCHMARK(BM_Jpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole write as a capture does it: encoder, temporary file, disk sync, naming. Each
// iteration writes a new name, as a run does; the file goes again outside the timing, so that
// neither the name search nor the folder grows. args: format code
void BM_SaveImageFile(benchmark::State &state) {
    const QTemporaryDir folder;
    FrameCopy anchor;
    int count = 0;
    QString written;
    RunAnchored(
        state,
        [&] {
            written =
                SaveImageFile(Desktop(), int(state.range(0)), folder.path() + QLatin1Char('/'),
                              QStringLiteral("20250713_142305_%1").arg(++count));
        },
        anchor, [&] { QFile::remove(written); });
}
BENCHMARK(BM_SaveImageFile)
    ->ArgName("format")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Wall and CPU time of each run of one step.
struct Runs {
    std::vector<double> wall, cpu;

    template <class Step> void Time(Step &&step) {
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        step();
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ProcessCpuSeconds() - cpuStart);
    }
    double WallMs() const { return MedianMs(wall); }
    double CpuMs() const { return MedianMs(cpu); }
};

// Both files must hold the picture, or the times compare different work. Decoded by Qt's own
// PNG reader, which shares nothing with the program's writer.
bool HoldsDesktop(const QByteArray &file) {
    return QImage::fromData(file, "PNG").convertToFormat(QImage::Format_RGB32) == Desktop();
}

// TESSORA_BENCH_OUTPUT=<folder> keeps both files, for checking them with another decoder.
void KeepFile(const QByteArray &file, const QString &name) {
    const QString folder = qEnvironmentVariable("TESSORA_BENCH_OUTPUT");
    if (folder.isEmpty())
        return;
    QFile out(folder + QLatin1Char('/') + name);
    if (out.open(QIODevice::WriteOnly))
        out.write(file);
}

// The program's PNG writer as it writes (level 2, adaptive rows, stripes) against libpng on the
// same picture, and the memcpy anchor, in every iteration; the order reversed every other
// iteration. Wall and CPU time of all threads, since the program's writer spreads its stripes
// over threads and libpng uses one. args: our threads (0 = every core), libpng's zlib level,
// libpng's filters (0: Sub, Up and Paeth as ours; 1: all five, libpng's default)
void BM_PngAgainstLibpng(benchmark::State &state) {
    const PngOptions ours{2, 0, int(state.range(0)), PngRowFilter::Adaptive};
    const LibpngSettings theirs{int(state.range(1)),
                                state.range(2) ? PNG_ALL_FILTERS
                                               : PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_PAETH};
    const QByteArray ourFile = EncodePng(Desktop(), ours);
    const QByteArray theirFile = EncodeWithLibpng(Desktop(), theirs);
    if (!HoldsDesktop(ourFile) || !HoldsDesktop(theirFile)) {
        state.SkipWithError("a file does not hold the picture");
        return;
    }
    KeepFile(ourFile, QStringLiteral("tessora-threads%1.png").arg(state.range(0)));
    KeepFile(
        theirFile,
        QStringLiteral("libpng-level%1-filters%2.png").arg(state.range(1)).arg(state.range(2)));
    FrameCopy anchor;
    Runs anchorRuns, ourRuns, theirRuns;
    const auto runAnchor = [&] { anchorRuns.Time(anchor); };
    const auto runOurs = [&] {
        ourRuns.Time([&] { benchmark::DoNotOptimize(EncodePng(Desktop(), ours).size()); });
    };
    const auto runTheirs = [&] {
        theirRuns.Time(
            [&] { benchmark::DoNotOptimize(EncodeWithLibpng(Desktop(), theirs).size()); });
    };
    bool forward = true;
    for (auto _ : state) {
        if (forward) {
            runAnchor();
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
            runAnchor();
        }
        forward = !forward;
        state.SetIterationTime(ourRuns.wall.back());
    }
    const double anchorMs = anchorRuns.WallMs();
    state.counters["anchor_ms"] = anchorMs;
    state.counters["ours_ms"] = ourRuns.WallMs();
    state.counters["libpng_ms"] = theirRuns.WallMs();
    state.counters["x_anchor"] = ourRuns.WallMs() / anchorMs;
    state.counters["libpng_x_anchor"] = theirRuns.WallMs() / anchorMs;
    state.counters["x_libpng"] = ourRuns.WallMs() / theirRuns.WallMs();
    state.counters["ours_cpu_ms"] = ourRuns.CpuMs();
    state.counters["libpng_cpu_ms"] = theirRuns.CpuMs();
    state.counters["cpu_x_libpng"] = ourRuns.CpuMs() / theirRuns.CpuMs();
    state.counters["ours_bytes"] = double(ourFile.size());
    state.counters["libpng_bytes"] = double(theirFile.size());
    state.counters["size_x_libpng"] = double(ourFile.size()) / double(theirFile.size());
}
// libpng at our zlib level and among our filters, which gives the same size within 0.5 %; and
// at its own defaults (level 6, all five filters), a smaller file for much more time.
BENCHMARK(BM_PngAgainstLibpng)
    ->ArgNames({"threads", "libpng_level", "all_filters"})
    ->Args({0, 2, 0})
    ->Args({1, 2, 0})
    ->Args({0, 6, 1})
    ->Args({1, 6, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// What keeping the helper threads alive saves: handing two empty tasks to the pool against
// starting and joining a thread for the second one.
void BM_PoolHandOff(benchmark::State &state) {
    std::atomic<int> sink{0};
    RunAnchored(
        state,
        [&] {
            ParallelRun(
                2, [&](int i) { sink += i; }, 2);
        },
        [&] {
            std::thread helper([&] { sink += 1; });
            sink += 0;
            helper.join();
        });
}
BENCHMARK(BM_PoolHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

TESSORA_BENCHMARK_MAIN()
