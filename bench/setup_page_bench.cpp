// The setup page's opening against the vehicle's own pace: the whole program in this process
// with the real core, and a simulated ArduCopter on loopback UDP, in real time, holding the 1354
// parameters a real ArduCopter 4.7 listed (bench/data/arducopter_4_7.params).
//
// BareParameterDownload: the parameter list alone, from the request to the complete set, through
// the program's own download use case.
// HotkeyToFullList: from Ctrl+Alt+Shift+P on the main screen to the parameters section listing
// the complete set (the operator opens that section as soon as the page is up). The counter
// descriptions_s says when the descriptions came (the list never waits for them), and
// longest_stall_s the longest time the event loop was held meanwhile.
//
//   build/bin/setup_page_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTableView>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/preferences.h"
#include "core/service_registry.h"
#include "link/link_bloc.h"
#include "parameters/parameter_table_model.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/parameters_view.h"
#include "qt_benchmark_main.h"
#include "shell/application_entry.h"
#include "shell/application_shutdown.h"
#include "shell/monitoring_root.h"
#include "simvehicle/link_config.h"
#include "simvehicle/simulator.h"
#include "telemetry/telemetry_bloc.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/page/vehicle_config_page.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until the condition holds or the limit passes. The program lives in this
// same thread, so sleeping here would stop the very work being waited for. The condition is tested
// about once a millisecond, which is also the resolution of the times measured through it.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The program and its vehicle, made once for all benchmarks.
class Program {
  public:
    // Created by the first benchmark that asks for it, which is after runQtBenchmarks() has made
    // the QApplication that widgets need.
    static Program& get() {
        static Program program;
        return program;
    }

    // Turns true only as the last step of the constructor. Each early return leaves it false, and
    // the benchmarks then report an error instead of running.
    bool ok = false;
    QWidget window;
    // Points into the window's widget tree, which owns it.
    MonitoringRoot* root = nullptr;
    // The callback does nothing with the code it is given, so it does not end the benchmark
    // process.
    std::unique_ptr<ApplicationShutdown> shutdown = std::make_unique<ApplicationShutdown>([](int) {});
    sim::Simulator simulator;
    int linkId = 0;
    int systemId = 1;

  private:
    Program() {
        // Switches QStandardPaths to its test locations, and has to precede the lookup of the
        // preferences path on the next line. The file a former run left there is removed so that
        // each process starts from the same settings.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(Preferences::defaultFilePath());
        // One free port goes both into the stored connection profile and into the simulator's
        // link, which is how the two sides meet.
        const std::uint16_t port = sim::free_udp_port();
        // The enabled UDP profile is written before the application view is created, so it is
        // there when the program starts up.
        Preferences().write({Preferences::text(
            QStringLiteral("conn_profiles_v1"),
            QStringLiteral(R"([{"id":"bench-udp","name":"UDP","kind":"udp","enabled":true,"address":"","port":%1,)"
                           R"("baudRate":0}])")
                .arg(port))});
        QWidget* view = createApplicationView(window, {}, *shutdown);
        if (!view) return;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(1400, 900);
        window.show();
        if (!waitUntil([&] { return (root = window.findChild<MonitoringRoot*>()) != nullptr; }, 60s)) return;
        // The vehicle is added only once a link is open on the program's side.
        if (!waitUntil([&] { return root->linkBloc()->state().openCount > 0; }, 30s)) return;
        sim::VehicleConfig config;
        config.autopilot = sim::Autopilot::ardupilot;
        config.params_file = KESTRIX_BENCH_DATA "/arducopter_4_7.params";
        sim::LinkConfig link;
        link.port = port;
        simulator.add_vehicle(config, link);
        simulator.start();
        // Being selected is not enough: the vehicle must also have its flight modes. The ids seen
        // at that moment are kept as the target of the bare download.
        ok = waitUntil(
            [&] {
                const DroneStatus* v = root->telemetryBloc()->state().selected();
                if (!v || v->availableModes.empty()) return false;
                linkId = v->linkId;
                systemId = v->systemId;
                return true;
            },
            30s);
    }
};

// Times the download without any page, as the yardstick for HotkeyToFullList.
void BareParameterDownload(benchmark::State& state) {
    Program& program = Program::get();
    if (!program.ok) {
        state.SkipWithError("the program or its vehicle did not come up");
        return;
    }
    auto sync = sl().get<SyncVehicleParameters>();
    const VehicleTarget target{program.linkId, program.systemId, AutopilotKind::arduPilot, {}};
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Result<Stream<ParameterSet>> snapshots = sync->call(target);
        if (!snapshots) {
            state.SkipWithError("the download did not start");
            return;
        }
        std::optional<ParameterSet> last;
        // The subscription is held in a variable for as long as the wait lasts. It is declared
        // after the snapshot it writes to, so it is destroyed before it.
        Subscription watch = snapshots->listen([&](const ParameterSet& set) { last = set; });
        // Any status other than loading ends the wait, so the parameters counter is what shows how
        // many arrived.
        if (!waitUntil([&] { return last && last->status() != ParameterSyncStatus::loading; }, 60s)) {
            state.SkipWithError("the download did not end");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        count = last->received();
    }
    state.counters["parameters"] = count;
}

// The longest time the event loop went without serving a 2 ms timer while it ran.
class StallProbe {
  public:
    // Each tick measures the gap since the one before. An idle loop shows about 2 ms, and a
    // handler that blocks for 300 ms shows up as a gap of about 0.3 s. A stall is recorded at the
    // first tick after it, so the loop must run again before the result is read.
    StallProbe() {
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
        _clock.start();
        _timer.start();
    }
    double longestSeconds() const { return _longest / 1e9; }

  private:
    QElapsedTimer _clock;
    QTimer _timer;
    // Zero is the moment the clock starts, so a stall before the first tick counts too.
    qint64 _last = 0;
    qint64 _longest = 0;
};

// Stops at the first row with a description, so it is cheap once they have come. While there are
// none, each poll walks the whole table; an empty table gives false.
bool hasDescriptions(const QTableView* table) {
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (!model->data(model->index(row, ParameterTableModel::descriptionColumn), Qt::DisplayRole)
                 .toString()
                 .isEmpty()) {
            return true;
        }
    }
    return false;
}

void HotkeyToFullList(benchmark::State& state) {
    Program& program = Program::get();
    if (!program.ok) {
        state.SkipWithError("the program or its vehicle did not come up");
        return;
    }
    double descriptions = 0;
    double stall = 0;
    int count = 0;
    for (auto _ : state) {
        // Lives for the whole iteration, so it also watches the wait for the descriptions.
        StallProbe probe;
        QElapsedTimer timer;
        timer.start();
        // Keys go to the focused widget as a real key press would, or to the window when nothing
        // has the focus. sendEvent() delivers at once, so the handler's time is inside the
        // measurement.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &program.window;
        const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_P, held, QStringLiteral("P"));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, held, QStringLiteral("P"));
        QApplication::sendEvent(target, &release);
        VehicleConfigPage* page = nullptr;
        if (!waitUntil([&] { return (page = program.window.findChild<VehicleConfigPage*>()) != nullptr; }, 10s)) {
            state.SkipWithError("the hotkey opened no page");
            return;
        }
        VehicleConfigSectionSelected parameters{};
        parameters.section = VehicleConfigSection::parameters;
        // The section is requested as soon as the page exists, without waiting for the download.
        page->bloc()->add(parameters);
        QTableView* table = nullptr;
        const bool listed = waitUntil(
            [&] {
                // All of these must hold together. A total above zero keeps the starting state, 0
                // of 0 received, from passing as complete, and the row count makes sure the table
                // shows the set. The cast gives null while another section is up, so the table is
                // looked up afresh on each poll.
                const VehicleConfigState& setup = page->bloc()->state();
                auto* view = qobject_cast<ParametersView*>(page->sectionView());
                table = view ? view->table() : nullptr;
                return setup.status == VehicleConfigStatus::ready && setup.params.total() > 0 &&
                       setup.params.received() == setup.params.total() && table && table->model()->rowCount() > 0;
            },
            60s);
        if (!listed) {
            state.SkipWithError("the list did not come");
            return;
        }
        // The reported time is fixed here; what follows in this iteration does not add to it.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        count = page->bloc()->state().params.received();
        state.PauseTiming();
        waitUntil([&] { return hasDescriptions(table); }, 60s);
        // The clock still runs from the key press, so this includes the time the list took.
        descriptions += timer.nsecsElapsed() / 1e9;
        stall = std::max(stall, probe.longestSeconds());
        // Becomes null when the page is destroyed. Waiting for that keeps the next iteration's
        // search from finding the old page.
        QPointer<VehicleConfigPage> closing = page;
        page->leave();
        waitUntil([&] { return !closing; }, 10s);
        waitUntil([] { return false; }, 200ms);  // the vehicle settles between visits
        state.ResumeTiming();
    }
    state.counters["parameters"] = count;
    // A sum over the iterations that the library divides by their number: 4 s over 5 visits is
    // reported as 0.8. The stall below is a maximum, so it is given as it is.
    state.counters["descriptions_s"] = benchmark::Counter(descriptions, benchmark::Counter::kAvgIterations);
    // The longest the program did not answer, from the key to the descriptions.
    state.counters["longest_stall_s"] = stall;
}

// Manual time makes the library use the values passed to SetIterationTime(). The count is fixed
// because every pass is a real-time download.
BENCHMARK(BareParameterDownload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(HotkeyToFullList)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrix

int main(int argc, char** argv) {
    // Set before the QApplication is created, so the rule is in force from the start.
    qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    return kestrix::runQtBenchmarks(argc, argv);
}
