// Image writers on a 1920 x 1080 desktop-like picture, each timed against a memcpy of the frame.
// TESSORA_BENCH_PICTURE=<file> takes that picture instead (e.g. from make_desktop_picture.py).
#include "bench/AnchoredBenchmark.h"
#include "bench/DesktopPicture.h"
#include "capture/BmpWriter.h"
#include "capture/ImageFile.h"
#include "capture/JpegWriter.h"
#include "capture/ParallelRun.h"
#include "capture/PngWriter.h"

#include <QTemporaryDir>
#include <atomic>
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

// The whole write as a capture does it: encoder, temporary file, rename. args: format code
void BM_SaveImageFile(benchmark::State &state) {
    const QTemporaryDir folder;
    FrameCopy anchor;
    RunAnchored(
        state,
        [&] {
            SaveImageFile(Desktop(), int(state.range(0)), folder.path() + QLatin1Char('/'),
                          QStringLiteral("20250713_142305_045"));
        },
        anchor);
}
BENCHMARK(BM_SaveImageFile)
    ->ArgName("format")
    ->DenseRange(0, 2)
    ->UseManualTime()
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
