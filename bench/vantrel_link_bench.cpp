// The core under a fleet: simulated PX4 vehicles, each streaming position and attitude at a
// high rate on top of its usual telemetry, all into one UDP link of the core on loopback.
// Reports what the core received and delivered, what it lost, and the CPU its I/O thread used.
//
// Arguments: vehicles, position and attitude rate in Hz.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "kestrix_core.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"
#include "vantrel_testing.h"

namespace {

using namespace std::chrono_literals;
namespace mav = kestrix::mavlink;
namespace sim = kestrix::sim;

// What the callbacks saw; they only count, as the application's receiver only copies.
struct Seen {
    std::atomic<std::uint64_t> telemetry{0};
    std::atomic<std::uint32_t> vehicles{0};  // vehicles with at least one record
    // Guards heard and lastStatus. The two counters are atomic, so the benchmark thread can poll
    // them without taking the lock.
    std::mutex mutex;
    std::array<bool, 256> heard{};
    KestrixLinkStatus lastStatus{};
};

// Counts every record, but each system id only once: the check and the set of its heard slot
// happen under one lock, so a second record from system 7 raises telemetry and leaves vehicles
// alone.
void onTelemetry(KestrixHandle*, KestrixVehicleState* state, void* user) {
    auto* seen = static_cast<Seen*>(user);
    seen->telemetry.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(seen->mutex);
        if (!seen->heard[state->vehicle.system]) {
            seen->heard[state->vehicle.system] = true;
            seen->vehicles.fetch_add(1);
        }
    }
    // The callback has to release the record itself, and last, since the lines above still read
    // from it.
    kestrix_free_buffer(state);
}

void onLink(KestrixHandle*, KestrixLinkStatus* status, void* user) {
    auto* seen = static_cast<Seen*>(user);
    {
        std::lock_guard lock(seen->mutex);
        // Copied by value because the buffer is freed below. Each status replaces the one before,
        // so only the newest is kept.
        seen->lastStatus = *status;
    }
    kestrix_free_buffer(status);
}

double seconds(std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); }

void BM_FleetIntoOneUdpLink(benchmark::State& state) {
    const auto vehicles = static_cast<int>(state.range(0));
    const auto hz = static_cast<double>(state.range(1));
    constexpr auto kMeasure = 5s;

    for (auto _ : state) {
        Seen seen;
        KestrixConfig config{};
        kestrix_config_init(&config);
        config.max_vehicles = 255;
        KestrixHandle* core = nullptr;
        if (kestrix_create(&config, &core) != KESTRIX_OK) {
            state.SkipWithError("kestrix_create failed");
            return;
        }
        // Both callbacks are in place before the link opens, so its first events are seen too.
        // They hold a pointer to seen, which therefore has to outlive the core.
        kestrix_telemetry_set_callback(core, onTelemetry, &seen);
        kestrix_link_set_event_callback(core, onLink, &seen);
        const std::uint16_t port = kestrix::sim::free_udp_port();
        KestrixLinkConfig link{};
        link.type = KESTRIX_LINK_UDP;
        std::strcpy(link.address, "127.0.0.1");
        link.port = port;
        std::uint8_t linkId = 0;
        if (kestrix_link_connect(core, &link, &linkId) != KESTRIX_OK) {
            state.SkipWithError("kestrix_link_connect failed");
            kestrix_destroy(core);
            return;
        }

        sim::Simulator fleet(sim::SimulatorOptions{.speedup = 1, .tick = 5ms});
        sim::LinkConfig udp;
        udp.port = port;
        for (int i = 0; i < vehicles; ++i) {
            sim::VehicleConfig vehicle;
            vehicle.autopilot = sim::Autopilot::px4;
            // Ids start at 1, so 50 vehicles get 1 to 50. The cast holds up to 255 vehicles; one
            // more would wrap to 0.
            vehicle.sysid = static_cast<std::uint8_t>(i + 1);
            vehicle.home = {24.0 + i * 0.001, 121.0, 50.0};
            const std::size_t index = fleet.add_vehicle(vehicle, udp);
            fleet.with_vehicle(index, [&](sim::Vehicle& v) {
                v.set_message_rate(mav::Attitude::kId, hz);
                v.set_message_rate(mav::GlobalPositionInt::kId, hz);
                return 0;
            });
        }
        fleet.start();
        // Warm up: every vehicle heard and streaming.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        // Ends early once every vehicle has been heard. After 10 s the measurement goes ahead
        // regardless, and vehicles_heard then shows the shortfall.
        while (seen.vehicles.load() < static_cast<std::uint32_t>(vehicles) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(1500ms);  // past the loss window of the warm-up

        // The totals already include the warm-up, so each is read before and after the sleep and
        // only the difference counts. With 50 vehicles at 50 Hz, the two raised messages alone
        // should add about 50 * 2 * 50 = 5000 frames per second.
        const auto wall0 = std::chrono::steady_clock::now();
        const auto cpu0 = vantrel::testing::ioThreadCpuTime(core);
        const auto frames0 = vantrel::testing::framesReceived(core, linkId);
        const auto telemetry0 = seen.telemetry.load();
        std::this_thread::sleep_for(kMeasure);
        const auto cpu1 = vantrel::testing::ioThreadCpuTime(core);
        const auto frames1 = vantrel::testing::framesReceived(core, linkId);
        const auto telemetry1 = seen.telemetry.load();
        const auto wall = std::chrono::steady_clock::now() - wall0;
        // Stopped only after the second readings, so the shutdown doesn't dilute the rates.
        fleet.stop();

        KestrixLinkStatus status{};
        {
            // The core is still running here and may be delivering another status.
            std::lock_guard lock(seen.mutex);
            status = seen.lastStatus;
        }
        // Comes before seen leaves scope at the end of the iteration, as the callbacks write into
        // it.
        kestrix_destroy(core);

        const double elapsed = seconds(wall);
        state.counters["vehicles_heard"] = seen.vehicles.load();
        state.counters["frames_per_s"] = static_cast<double>(frames1 - frames0) / elapsed;
        state.counters["records_per_s"] = static_cast<double>(telemetry1 - telemetry0) / elapsed;
        // One second of CPU time over five seconds of wall time gives 0.2.
        state.counters["io_thread_cpu"] = seconds(cpu1 - cpu0) / elapsed;  // fraction of one core
        state.counters["dropped"] = status.dropped_packets;
        // A NaN rate is reported as -1, which keeps it apart from a true loss of 0.
        state.counters["loss"] = std::isnan(status.loss_rate) ? -1.0 : status.loss_rate;
    }
}

// One iteration is enough, as it holds its own warm-up and five-second window, and a further one
// would overwrite the counters. Real time is used because the benchmark thread mostly sleeps, so
// its CPU time would say little.
BENCHMARK(BM_FleetIntoOneUdpLink)->Args({50, 50})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
