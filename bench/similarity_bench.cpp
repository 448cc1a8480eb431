// GetSimilarity of two 3840 x 2160 pictures (target: at most 0.05 ms), against the textbook way
// of reducing both pictures: QImage::scaled to 99 x 99 without smoothing. The test with ignored
// regions (mask built from the regions at every call, as a run's tick does) against GetSimilarity
// itself (target: at most 2 x).
#include "bench/AnchoredBenchmark.h"
#include "bench/DesktopPicture.h"
#include "capture/Similarity.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

struct Pictures {
    QImage reference = MakeDesktopPicture(3840, 2160, 1);
    QImage picture = MakeDesktopPicture(3840, 2160, 2);
};

const Pictures &FourK() {
    static const Pictures pictures;
    return pictures;
}

void ScaleBoth() {
    const auto &p = FourK();
    auto a = p.reference.scaled(99, 99, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    auto b = p.picture.scaled(99, 99, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    benchmark::DoNotOptimize(a.constBits());
    benchmark::DoNotOptimize(b.constBits());
}

void BM_GetSimilarity4K(benchmark::State &state) {
    const auto &p = FourK();
    RunAnchored(
        state, [&] { benchmark::DoNotOptimize(GetSimilarity(p.reference, p.picture)); }, ScaleBoth);
}
BENCHMARK(BM_GetSimilarity4K)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Ignored regions of a lecture: a face cam, a clock and a caption band; argument: how many of
// them.
void BM_MaskedSimilarity4K(benchmark::State &state) {
    const auto &p = FourK();
    const QRect regions[] = {QRect(2880, 1620, 960, 540), QRect(3500, 40, 300, 90),
                             QRect(0, 1900, 3840, 200), QRect(100, 100, 200, 200)};
    const std::span<const QRect> ignored(regions, size_t(state.range(0)));
    RunAnchored(
        state,
        [&] {
            const SimilarityMask mask(p.picture.size(), ignored);
            benchmark::DoNotOptimize(GetMaskedSimilarity(p.reference, p.picture, mask));
        },
        [&] { benchmark::DoNotOptimize(GetSimilarity(p.reference, p.picture)); });
}
BENCHMARK(BM_MaskedSimilarity4K)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A slide run's test with a tolerance per channel (argument: levels; 0 is the exact test), a
// face cam ignored, against the exact test with the same mask (target: at most 1.5 x).
void BM_ToleranceSimilarity4K(benchmark::State &state) {
    const auto &p = FourK();
    const QRect cam(2880, 1620, 960, 540);
    const SimilarityMask mask(p.picture.size(), std::span(&cam, 1));
    const int tolerance = int(state.range(0));
    RunAnchored(
        state,
        [&] {
            benchmark::DoNotOptimize(GetMaskedSimilarity(p.reference, p.picture, mask, tolerance));
        },
        [&] { benchmark::DoNotOptimize(GetMaskedSimilarity(p.reference, p.picture, mask)); });
}
BENCHMARK(BM_ToleranceSimilarity4K)->Arg(0)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// As in a continuous capture: the pictures are not in the cache when the comparison starts.
void BM_GetSimilarity4KColdCache(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    const auto &p = FourK();
    std::vector<char> evict(size_t(128) << 20), target(evict.size());
    auto evictCaches = [&] {
        std::memcpy(target.data(), evict.data(), evict.size());
        benchmark::DoNotOptimize(target.data());
    };
    double subjectSeconds = 0, anchorSeconds = 0;
    for (auto _ : state) {
        evictCaches();
        auto start = Clock::now();
        benchmark::DoNotOptimize(GetSimilarity(p.reference, p.picture));
        const double subject = std::chrono::duration<double>(Clock::now() - start).count();
        evictCaches();
        start = Clock::now();
        ScaleBoth();
        anchorSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(subject);
        subjectSeconds += subject;
    }
    state.counters["anchor_ms"] = anchorSeconds / double(state.iterations()) * 1e3;
    state.counters["x_anchor"] = subjectSeconds / anchorSeconds;
}
BENCHMARK(BM_GetSimilarity4KColdCache)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

TESSORA_BENCHMARK_MAIN()
