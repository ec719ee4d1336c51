// Painting the tuning chart over a full sample window of a 250 Hz attitude stream (180 s,
// 45,000 samples); a frame must stay well inside 16 ms.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>

#include "qt_benchmark_main.h"
#include "tuning/chart/tuning_chart.h"
#include "tuning/chart/tuning_chart_layout.h"

namespace kestrix {
namespace {

QList<TuningSample> attitudeWindow() {
    QList<TuningSample> samples;
    for (int i = 0; i < 180 * 250; ++i) {
        const double t = i / 250.0;
        const double setpoint = 20 * std::sin(t * 1.7);
        samples.append({t, setpoint + 1.5 * std::sin(t * 40), setpoint});
    }
    return samples;
}

void BM_TuningChartPaint(benchmark::State& state) {
    const auto samples = attitudeWindow();
    TuningChart chart;
    chart.resize(1280, 400);
    chart.setData(samples, static_cast<double>(state.range(0)), QStringLiteral("deg"));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TuningChartPaint)->Arg(3)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

// The data side of a frame alone: finding the window in the history, its range, the grid and
// the decimated lines, laid into kept lists.
void BM_TuningChartLayout(benchmark::State& state) {
    const auto samples = attitudeWindow();
    TuningChartLayout layout;
    for (auto _ : state) {
        layoutTuningChart(QSizeF(1280, 400), samples, static_cast<double>(state.range(0)), layout);
        benchmark::DoNotOptimize(layout.responseLine.constData());
    }
}
BENCHMARK(BM_TuningChartLayout)->Arg(3)->Arg(8)->Arg(50)->Unit(benchmark::kMicrosecond);

// The costliest picture for its width: noise in both lines, so every pixel column keeps four
// points of each. The paint depends on the width, not on the samples: 50 s and 180 s cost alike.
void BM_TuningChartPaintNoise(benchmark::State& state) {
    QList<TuningSample> samples;
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        return static_cast<double>(seed >> 8) / (1U << 24) * 40 - 20;
    };
    for (int i = 0; i < 180 * 250; ++i) samples.append({i / 250.0, noise(), noise()});
    TuningChart chart;
    chart.resize(1280, 400);
    chart.setData(samples, static_cast<double>(state.range(0)), QStringLiteral("deg"));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TuningChartPaintNoise)->Arg(3)->Arg(8)->Arg(50)->Arg(180)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
