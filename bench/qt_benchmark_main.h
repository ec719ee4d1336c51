#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace kestrix {

// Runs the benchmarks inside a QApplication; without a display it uses the offscreen platform.
inline int runQtBenchmarks(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kestrix
