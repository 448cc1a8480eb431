#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

// Times subject with the anchor run right before it in every iteration, so both see the same
// machine load; reports the subject's time and its ratio to the anchor. untimed, when given, runs
// after both in every iteration (cleaning up what the subject left). Register with
// ->UseManualTime().
template <class Subject, class Anchor>
void RunAnchored(benchmark::State &state, Subject &&subject, Anchor &&anchor,
                 const std::function<void()> &untimed = {}) {
    using Clock = std::chrono::steady_clock;
    double subjectSeconds = 0, anchorSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        anchor();
        const auto middle = Clock::now();
        subject();
        const auto end = Clock::now();
        const double subjectTime = std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(subjectTime);
        subjectSeconds += subjectTime;
        anchorSeconds += std::chrono::duration<double>(middle - start).count();
        if (untimed)
            untimed();
    }
    const double iterations = double(state.iterations());
    state.counters["anchor_ms"] = anchorSeconds / iterations * 1e3;
    state.counters["x_anchor"] = subjectSeconds / anchorSeconds;
}

// Benchmarks that draw pictures need a QGuiApplication for the fonts.
#define TESSORA_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char **argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QGuiApplication app(argc, argv);                                                           \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
