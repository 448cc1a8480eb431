// A full-screen grab against a memcpy of the same bytes, run alternately in every iteration, so
// that both see the same machine. Medians, because a grab waits for the X server to be scheduled
// and a busy machine makes a few of them very slow. Needs an X server:
//   source scripts/xsession.sh; start_x_session; build/bench/screen_copy_bench; stop_x_session
#include "platform/x11/XcbScreenGrabber.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Transport = XcbScreenGrabber::Transport;

const QRect kScreen(0, 0, 1920, 1080);

double MedianMs(std::vector<double> seconds) {
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2] * 1000;
}

void GrabAgainstMemcpy(benchmark::State &state, Transport transport) {
    XcbScreenGrabber grabber(transport);
    QImage previous = grabber.Grab(kScreen);
    if (grabber.CurrentTransport() != transport) {
        state.SkipWithError("no X server, or it cannot be read this way");
        return;
    }
    const std::size_t bytes = std::size_t(kScreen.width()) * kScreen.height() * 4;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    std::vector<double> grabSeconds, copySeconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const auto copied = Clock::now();
        // The caller keeps the previous picture, as the capture does for its comparison.
        QImage picture = grabber.Grab(kScreen);
        benchmark::DoNotOptimize(picture.constBits());
        const auto grabbed = Clock::now();
        previous = std::move(picture);
        copySeconds.push_back(std::chrono::duration<double>(copied - start).count());
        grabSeconds.push_back(std::chrono::duration<double>(grabbed - copied).count());
        state.SetIterationTime(grabSeconds.back());
    }
    const double grabMs = MedianMs(grabSeconds), copyMs = MedianMs(copySeconds);
    state.counters["grab_ms"] = grabMs;
    state.counters["memcpy_ms"] = copyMs;
    state.counters["ratio"] = grabMs / copyMs;
}

BENCHMARK_CAPTURE(GrabAgainstMemcpy, shm, Transport::SharedMemory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabAgainstMemcpy, get_image, Transport::GetImage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
