// Ten minutes of a 250 Hz controller-telemetry stream (simulated time) through the PID tuning
// state holder and the chart, as the tuning page runs it: every frame takes the records that
// arrived since the last one and repaints the chart. A frame must stay under 16 ms; the counters
// give the slowest, the 99th percentile and the typical (median) frame, and the slowest record.
// The second benchmark runs the same stream through the whole PX4 tuning page inside a loaded
// setup state: every control of the page sees every record, and each frame repaints what the
// records changed, which is the chart alone (the page is painted whole once, for its layout).
#include <QCoreApplication>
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
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_parameter_repository.h"
#include "tuning/px4/pid_tuning_view.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Record times step by 1,000,000 / kRateHz microseconds in integer arithmetic, so the rate should
// divide a million evenly: 250 gives 4000.
constexpr int kRateHz = 250;
// Ten minutes at 250 Hz are 150,000 records. At 62 records a frame that makes 2420 frames, the
// last one holding only the 22 records left over.
constexpr int kMinutes = 10;
// Four frames a second of simulated time: each frame takes about 62 records, far more than the
// 4 that arrive between two 60 Hz frames, so the figures err on the slow side.
constexpr int kRecordsPerFrame = kRateHz / 4;

// Stands in for the native telemetry source: the benchmark pushes records in by hand. The streams
// are synchronous, so a record has gone through its listeners by the time add() returns. The frame
// loops need this, as they read the result at once without running the event loop.
class StreamingDataSource final : public TuningTelemetryDataSource {
  public:
    Stream<ControllerStateModel> states() override { return records.stream(); }
    // Stream requests are ignored, since the benchmark sets the rate and the kind of record
    // itself.
    void selectStream(int, ControllerStream, int) override {}
    void requestAutotune(int, int) override {}
    Stream<AutotuneAckModel> autotuneAcks() override { return acks.stream(); }

    StreamController<ControllerStateModel> records{StreamOptions{.broadcast = true, .sync = true}};
    StreamController<AutotuneAckModel> acks{StreamOptions{.broadcast = true, .sync = true}};
};

// Makes record i of the stream: a slow sine as setpoint and the same sine with a small fast ripple
// as response. Time follows from the index alone, so record 250 has t = 1 s and timeUs = 1,000,000
// + 250 * 4000 = 2,000,000.
ControllerStateModel record(TuningController controller, int i) {
    const double t = static_cast<double>(i) / kRateHz;
    const double setpoint = 0.35 * std::sin(t * 1.7);
    const double response = setpoint + 0.03 * std::sin(t * 40);
    ControllerStateModel model;
    model.linkId = 1;
    model.systemId = 1;
    model.timeUs = 1'000'000 + static_cast<std::int64_t>(i) * (1'000'000 / kRateHz);
    // Position has a record group of its own. The rate and attitude controllers share the other
    // branch and so receive identical records.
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

// Drives the state holder and a bare chart with no page around them. Each frame is timed from its
// first record to the finished image, and each record is timed on its own as well.
void BM_PidTuningStream(benchmark::State& state) {
    const auto controller = static_cast<TuningController>(state.range(0));
    const TuningControllerSpec& table = tuningSpec(controller);
    auto source = std::make_shared<StreamingDataSource>();
    // The factory hands out the one source created above, so what the loop adds to it is what the
    // repository hears.
    auto repository = std::make_shared<TuningTelemetryRepositoryImpl>([source] { return source; });
    VehicleTarget target;
    // The same link and system ids that record() writes into every record.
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
        // Cleared for each run, so the frame figures describe the last run only, while the slowest
        // record is kept across runs.
        frames.clear();
        const int total = kRateHz * 60 * kMinutes;
        for (int first = 0; first < total; first += kRecordsPerFrame) {
            const auto frameStart = SteadyClock::now();
            // The upper bound is clipped to the total because the last frame is a short one.
            for (int i = first; i < std::min(total, first + kRecordsPerFrame); ++i) {
                const auto recordStart = SteadyClock::now();
                // Building the record falls inside the measured time, together with its delivery.
                source->records.add(record(controller, i));
                slowestRecordUs =
                    std::max(slowestRecordUs, std::chrono::duration<double, std::micro>(SteadyClock::now() - recordStart).count());
            }
            // As the page does: the chart takes the whole history and reads its window in place.
            chart.setSamples(cubit.state().samples, table.windowSeconds, table.unit);
            // The image is reused from frame to frame, so it is wiped before the chart paints on
            // it.
            image.fill(Qt::black);
            chart.render(&image);
            benchmark::DoNotOptimize(image.constBits());
            frames.push_back(millis(SteadyClock::now() - frameStart));
        }
        // Checks that the records really arrived and that old ones were dropped. Samples at both
        // ends of the window count, hence the extra one: 180 s at 250 Hz gives 180 * 250 + 1 =
        // 45,001.
        if (cubit.state().samples.size() != static_cast<qsizetype>(PidTuningCubit::kHistorySeconds * kRateHz) + 1) {
            state.SkipWithError("the holder did not keep 180 s of samples");
        }
        // The source and the repository outlive this run, so the holder is closed explicitly
        // before the next one begins.
        cubit.close();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["max_frame_ms"] = sorted.back();
    // An index into the sorted times: with 2420 frames it is 2420 * 99 / 100 = 2395 after integer
    // division, and the median is at 1210. There must be at least one frame.
    state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["median_frame_ms"] = sorted[sorted.size() / 2];
    state.counters["frames_over_16ms"] =
        static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 16; }));
    state.counters["max_record_us"] = slowestRecordUs;
}
// The controller travels as an integer argument and is cast back in the benchmark. One iteration
// is already the whole ten-minute stream, so the count is fixed rather than left to the library.
BENCHMARK(BM_PidTuningStream)
    ->Arg(static_cast<int>(TuningController::rate))
    ->Arg(static_cast<int>(TuningController::attitude))
    ->Arg(static_cast<int>(TuningController::position))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One PX4 quad's gains, downloaded at once; writes are never made here.
class LoadedParameters final : public VehicleParameterRepository {
  public:
    // Returns the live stream without putting anything on it; the benchmark adds the one snapshot
    // once the setup state is listening.
    Result<Stream<ParameterSet>> syncParameters(int, int) override { return snapshots.stream(); }
    QCoro::Task<Result<double>> writeParameter(QString, int, int, ParameterType, double value) override {
        co_return value;
    }
    QCoro::Task<Result<VehicleIdentity>> getIdentity(int, int) override { co_return VehicleIdentity{}; }

    StreamController<ParameterSet> snapshots{StreamOptions{.broadcast = true, .sync = true}};
};

// Lets the queued work finish. One handler may post further events, so several passes are made;
// processEvents() does not wait for timers that are not yet due.
void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

void BM_PidTuningPageStream(benchmark::State& state) {
    const auto controller = static_cast<TuningController>(state.range(0));
    auto source = std::make_shared<StreamingDataSource>();
    auto repository = std::make_shared<TuningTelemetryRepositoryImpl>([source] { return source; });
    auto parameters = std::make_shared<LoadedParameters>();
    ParameterValues values;
    QHash<QString, ParameterType> types;
    // Every gain on the page gets a value, its own minimum, and a type, so the page finds a full
    // set to show.
    for (const TuningGain& gain : pidTuningGains()) {
        values.set(gain.name, gain.min);
        types.insert(gain.name, ParameterType::real32);
    }
    values.set(QStringLiteral("MC_AIRMODE"), 0);
    values.set(QStringLiteral("THR_MDL_FAC"), 0.3);
    values.set(QStringLiteral("MPC_POS_MODE"), 4);

    std::vector<double> frames;
    for (auto _ : state) {
        VehicleConfigBloc setup(VehicleTarget{1, 1, AutopilotKind::px4, {}}, false,
                                std::make_shared<SyncVehicleParameters>(parameters),
                                std::make_shared<GetVehicleIdentity>(parameters),
                                std::make_shared<WriteVehicleParameter>(parameters));
        // The order matters here: the setup state must have started and subscribed before the
        // snapshot is added, because a broadcast stream has nobody to deliver it to earlier. The
        // section is chosen after the parameters are in.
        setup.add(VehicleConfigStarted{});
        settle();
        parameters->snapshots.add(ParameterSet(values, types, static_cast<int>(values.size()),
                                               static_cast<int>(values.size()), ParameterSyncStatus::complete));
        setup.add(VehicleConfigSectionSelected{.section = VehicleConfigSection::pidTuning, .powerFocus = {}, .tuningFocus = {}});
        settle();
        // Declared after the setup state it points to, so it is destroyed first.
        PidTuningView view(&setup, TuningServices{repository, nullptr, nullptr});
        view.resize(1100, 720);
        view.tuning()->selectController(controller);
        settle();
        QImage page(view.size(), QImage::Format_ARGB32_Premultiplied);
        // This must come before the image below is made, since that image takes its size from the
        // laid-out chart.
        view.render(&page);
        // Found by object name, which has to match the name the page gives its chart.
        TuningChart* chart = view.findChild<TuningChart*>(QStringLiteral("tuning-chart"));
        QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
        frames.clear();
        const int total = kRateHz * 60 * kMinutes;
        for (int first = 0; first < total; first += kRecordsPerFrame) {
            const auto frameStart = SteadyClock::now();
            // No events are processed inside the loop, so a frame covers the synchronous work of
            // the page's controls and the chart's painting. Anything they post to the event loop
            // stays queued and is not timed.
            for (int i = first; i < std::min(total, first + kRecordsPerFrame); ++i) source->records.add(record(controller, i));
            image.fill(Qt::black);
            chart->render(&image);
            benchmark::DoNotOptimize(image.constBits());
            frames.push_back(millis(SteadyClock::now() - frameStart));
        }
        setup.close();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["max_frame_ms"] = sorted.back();
    state.counters["p99_frame_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["median_frame_ms"] = sorted[sorted.size() / 2];
    state.counters["frames_over_16ms"] =
        static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 16; }));
}
BENCHMARK(BM_PidTuningPageStream)
    ->Arg(static_cast<int>(TuningController::rate))
    ->Arg(static_cast<int>(TuningController::attitude))
    ->Arg(static_cast<int>(TuningController::position))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) { return kestrix::runQtBenchmarks(argc, argv); }
