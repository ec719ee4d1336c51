// What a plan file costs to decode: hostile 10 MiB texts (deep nesting, a flat list of numbers)
// that are refused, and a large plan that is read. Run one benchmark per process
// (--benchmark_filter) to read its own peak_rss_mib: the process's high-water mark.
#include <benchmark/benchmark.h>

#include <QString>
#include <string>

#include <sys/resource.h>

#include "mission/qgc_plan_codec.h"
#include "qt_benchmark_main.h"

namespace kestrix {
namespace {

constexpr std::size_t kTenMiB = 10u * 1024u * 1024u;

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void decode(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(missionPlanFromQgcPlan(text));
        } catch (const QgcPlanException&) {
        }
    }
    state.counters["peak_rss_mib"] = peakRssMiB();
}

void BM_PlanFileTenMiBOfOpenBrackets(benchmark::State& state) {
    decode(state, QString(static_cast<qsizetype>(kTenMiB), u'['));
}
BENCHMARK(BM_PlanFileTenMiBOfOpenBrackets)->Unit(benchmark::kMillisecond);

void BM_PlanFileTenMiBOfNumbers(benchmark::State& state) {
    std::string text = "[0";
    while (text.size() + 2 < kTenMiB) text += ",0";
    text += ']';
    decode(state, QString::fromStdString(text));
}
BENCHMARK(BM_PlanFileTenMiBOfNumbers)->Unit(benchmark::kMillisecond);

void BM_PlanFileTenMiBOfEmptyObjects(benchmark::State& state) {
    std::string text = "[{}";
    while (text.size() + 3 < kTenMiB) text += ",{}";
    text += ']';
    decode(state, QString::fromStdString(text));
}
BENCHMARK(BM_PlanFileTenMiBOfEmptyObjects)->Unit(benchmark::kMillisecond);

// A plan of 5000 route points, as this program writes it (about 2.4 MB).
void BM_PlanFileFiveThousandPoints(benchmark::State& state) {
    MissionPlan plan = MissionPlan::empty().placeTakeoff({24.0, 121.0});
    for (int i = 0; i < 5000; ++i) plan = plan.addWaypoint({24.0 + 0.0001 * (i % 100), 121.0 + 0.0001 * (i / 100)});
    const QString text = missionPlanToQgcPlan(plan, kQgcFirmwarePx4);
    state.counters["text_mib"] = static_cast<double>(text.toUtf8().size()) / (1024.0 * 1024.0);
    decode(state, text);
}
BENCHMARK(BM_PlanFileFiveThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
