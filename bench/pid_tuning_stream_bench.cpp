// Ten minutes of a 250 Hz controller-telemetry stream (simulated time) through the PID tuning
// state holder and the chart, as the tuning page runs it: every frame takes the records that
// arrived since the last one and repaints the chart. A frame must stay under 16 ms; the counters
// give the slowest, the 99th percentile and the typical (median) frame, and the slowest record.
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "native/tuning_telemetry_data_source.h"
#include "qt_benchmark_main.h"
#include "tuning/pid/pid_tuning_cubit.h"
#include "tuning/chart/tuning_chart.h"
#include "vehicle_setup/tuning_config/tuning_tables.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"

namespace kestrix {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kRateHz = 250;
constexpr int kMinutes = 10;
// Four frames a second of simulated time: each frame takes about 62 records, far more than the
// 4 that arrive between two 60 Hz frames, so the figures err on the slow side.
constexpr int kRecordsPerFrame = kRateHz / 4;

class StreamingDataSource final : public TuningTelemetryDataSource {
  public:
    Stream<ControllerStateModel> states() override { return records.stream(); }
    void selectStream(int, ControllerStream, int) override {}
    void requestAutotune(int, int) override {}
    Stream<AutotuneAckModel> autotuneAcks() override { return acks.stream(); }

    StreamController<ControllerStateModel> records{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<AutotuneAckModel> acks{StreamOptions{.broadcast = true, .sync = true}};
};

ControllerStateModel record(TuningController controller, int i) {
    const double t = static_cast<double>(i) / kRateHz;
    const double setpoint = 0.35 * std::sin(t * 1.7);
    const double response = setpoint + 0.03 * std::sin(t * 40);
    ControllerStateModel model;
    model.linkId = 1;
    model.systemId = 1;
    model.timeUs = 1'000'000 + static_cast<std::int64_t>(i) * (1'000'000 / kRateHz);
    if (controller == TuningController::position) {
        model.group = ControllerGroup::localPosition;
        model.localPosition[1] = 10 * response;
        model.localSetpoint[1] = 10 * setpoint;
    } else {
        model.group = ControllerGroup::attitude;
        model.attitude[0] = response;
        model.attitude[3] = response;
        model.attitudeSetpoint[0] = setpoint;
        model.attitudeSetpoint[3] = setpoint;
    }
    return model;
}

double millis(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_PidTuningStream(benchmark::State& state) {
    const auto controller = static_cast<TuningController>(state.range(0));
    const TuningControllerSpec& spec = tuningSpec(controller);
    auto source = std::make_shared<StreamingDataSource>();
    auto repository = std::make_shared<TuningTelemetryRepositoryImpl>([source] { return source; });
    VehicleTarget target;
    target.linkId = 1;
    target.systemId = 1;

    std::vector<double> frames;
    double slowestRecordUs = 0;
    for (auto _ : state) {
        PidTuningCubit cubit(repository, target);
        cubit.start();
        cubit.selectController(controller);
        TuningChart chart;
        chart.resize(1280, 400);
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        frames.clear();
        const int total = kRateHz * 60 * kMinutes;
        for (int first = 0; first < total; first += kRecordsPerFrame) {
            const auto frameStart = SteadyClock::now();
            for (int i = first; i < std::min(total, first + kRecordsPerFrame); ++i) {
                const auto recordStart = SteadyClock::now();
                source->records.add(record(controller, i));
                slowestRecordUs =
                    std::max(slowestRecordUs, std::chrono::duration<double, std::micro>(SteadyClock::now() - recordStart).count());
            }
            const TuningSamples& samples = cubit.state().samples;
            const double newest = samples.isEmpty() ? 0 : samples.last().time;
            chart.setData(samples.since(newest - spec.windowSeconds), spec.windowSeconds, spec.unit);
            image.fill(Qt::black);
            chart.render(&image);
            benchmark::DoNotOptimize(image.constBits());
            frames.push_back(millis(SteadyClock::now() - frameStart));
        }
        if (cubit.state().samples.size() != static_cast<qsizetype>(PidTuningCubit::kHistorySeconds * kRateHz) + 1) {
            state.SkipWithError("the holder did not keep 180 s of samples");
        }
        cubit.close();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["max_frame_ms"] = sorted.back();
    state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["median_frame_ms"] = sorted[sorted.size() / 2];
    state.counters["max_record_us"] = slowestRecordUs;
}
BENCHMARK(BM_PidTuningStream)
    ->Arg(static_cast<int>(TuningController::rate))
    ->Arg(static_cast<int>(TuningController::attitude))
    ->Arg(static_cast<int>(TuningController::position))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
